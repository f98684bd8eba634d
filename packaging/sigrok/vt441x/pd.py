##
## VT441x Tester: the chip's commands on the board's SPI wire, in the program's words.
## The words are the program's own (expected/CommandDecoder.cpp and its English translation);
## its tests compare this decoder's output with the program's, command for command.
##

import sigrokdecode as srd

# Register names by address, without the address: Chinese, English.
NAMES = {}
for digit in range(16):
    NAMES[digit] = ('第%d位显示寄存器' % digit, 'Digit %d' % digit)
for digit in range(8):
    NAMES[0x10 + digit] = ('第%d位段闪烁控制' % digit, 'Digit %d segment blink' % digit)
NAMES.update({
    0x18: ('第0-7位位闪烁控制', 'Blink digits 0-7'),
    0x19: ('第8-15位位闪烁控制', 'Blink digits 8-15'),
    0x1a: ('闪烁速度控制', 'Blink speed'),
    0x1b: ('译码寄存器', 'Decode'),
    0x1c: ('段寻址寄存器', 'Segment address'),
    0x1d: ('群操作寄存器', 'Group write'),
    0x1e: ('扩展位译码', 'Extended decode'),
    0x20: ('扩展位映射', 'Extended map'),
})

TEXTS = {
    'lit': ('亮段 %s', 'lit %s'),
    'dark': ('全暗', 'all dark'),
    'glyph': ('"%s"', '"%s"'),
    'blinking': ('闪烁段 %s', 'blinking %s'),
    'positions': ('闪烁位置 %s', 'blinking positions %s'),
    'steady': ('不闪烁', 'no blinking'),
    'value': ('值 0x%s', 'value 0x%s'),
    'shows': ('位置 %s = %s', 'position %s = %s'),
    'segment-lit': ('位置 %s 段 %s 亮', 'position %s segment %s lit'),
    'segment-dark': ('位置 %s 段 %s 暗', 'position %s segment %s dark'),
    'every': ('全部位置 %s', 'every position %s'),
    'read': ('读按键', 'read keys'),
    'key-word': ('读按键: 按键字 %s', 'read keys: key word %s'),
    'reply-keys': ('回复 %s：按键 %s 按下', 'reply %s: keys %s down'),
    'reply-none': ('回复 %s：无按键按下', 'reply %s: no key down'),
    'no-register': ('无此寄存器 0x%s', 'no register 0x%s'),
    'incomplete': ('不完整的指令', 'incomplete command'),
}

SEGMENTS = ('a', 'b', 'c', 'd', 'e', 'f', 'g', 'dp')
# The decimal digits' shapes (segments a-g, a 0 bit lit), as the chip tables decode them.
DIGITS = (0x40, 0x79, 0x24, 0x30, 0x19, 0x12, 0x02, 0x78, 0x00, 0x10)


def segment_names(segments, set_):
    return ' '.join(SEGMENTS[b] for b in range(8) if ((segments >> b) & 1 == 1) == set_)


def glyph(segments):
    shape = segments & 0x7f
    if shape not in DIGITS:
        return None
    return str(DIGITS.index(shape)) + ('' if segments & 0x80 else '.')


def pattern(segments, lang):
    if segments == 0xff:
        return TEXTS['dark'][lang]
    shown = glyph(segments)
    if shown is not None:
        return TEXTS['glyph'][lang] % shown
    return TEXTS['lit'][lang] % segment_names(segments, False)


def positions(bits, first, lang):
    if bits == 0:
        return TEXTS['steady'][lang]
    chosen = ' '.join(str(first + b) for b in range(8) if (bits >> b) & 1)
    return TEXTS['positions'][lang] % chosen


def meaning(address, data, lang):
    if address < 0x10:
        return pattern(data, lang)
    if address < 0x18:
        if data == 0:
            return TEXTS['steady'][lang]
        return TEXTS['blinking'][lang] % segment_names(data, True)
    if address == 0x18:
        return positions(data, 0, lang)
    if address == 0x19:
        return positions(data, 8, lang)
    if address == 0x1b:
        return TEXTS['shows'][lang] % (data >> 4, '%X' % (data & 0x0f))
    if address == 0x1c:
        which = 'segment-dark' if data & 0x80 else 'segment-lit'
        return TEXTS[which][lang] % ((data & 0x7f) >> 3, SEGMENTS[data & 7])
    if address == 0x1d:
        return TEXTS['every'][lang] % pattern(data, lang)
    return TEXTS['value'][lang] % ('%02x' % data)


def reply(word, lang):
    # A test card's key k shows bit (k + 8) % 16 of the word, a 0 bit a key down.
    down = [str(key) for key in range(16) if not word >> ((key + 8) % 16) & 1]
    if not down:
        return TEXTS['reply-none'][lang] % ('%04x' % word)
    return TEXTS['reply-keys'][lang] % ('%04x' % word, ' '.join(down))


def describe(address, data, key_word, lang):
    if address == 0xff:
        if key_word is None:
            return TEXTS['read'][lang]
        return TEXTS['key-word'][lang] % ('%04x' % key_word)
    answer = '' if key_word is None else '  ' + reply(key_word, lang)
    if address not in NAMES:
        return TEXTS['no-register'][lang] % ('%02x' % address) + answer
    return NAMES[address][lang] + ': ' + meaning(address, data, lang) + answer


class Decoder(srd.Decoder):
    api_version = 3
    id = 'vt441x'
    name = 'VT441x'
    longname = 'VT441x LED display driver'
    desc = 'VT441x seven-segment display and keypad driver commands.'
    license = 'gplv2+'
    inputs = ['spi']
    outputs = []
    tags = ['Display']
    annotations = (
        ('command-zh', 'Command (Chinese)'),
        ('command-en', 'Command (English)'),
    )
    annotation_rows = (
        ('commands-zh', '指令', (0,)),
        ('commands-en', 'Commands', (1,)),
    )

    def __init__(self):
        self.reset()

    def reset(self):
        self.held = []

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def put_both(self, ss, es, text_of):
        for lang in (0, 1):
            self.put(ss, es, self.out_ann, [lang, [text_of(lang)]])

    def decode(self, ss, es, data):
        kind, first, second = data
        if kind == 'CS-CHANGE':
            if self.held and second != 0:
                start, _, mosi, _ = self.held[0]
                self.put_both(start, es, lambda lang: '%02x     %s' % (mosi, TEXTS['incomplete'][lang]))
            self.held = []
            return
        if kind != 'DATA':
            return
        self.held.append((ss, es, first, second))
        if len(self.held) < 2:
            return
        (start, _, address, during_address), (_, end, value, during_value) = self.held
        self.held = []
        key_word = None
        if during_address is not None and during_value is not None:
            key_word = during_address | (during_value << 8)
        self.put_both(start, end, lambda lang: '%02x %02x  %s' % (
            address, value, describe(address, value, key_word, lang)))
