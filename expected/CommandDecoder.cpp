/*
 * Turns the raw bytes of a bus transfer into readable, translated lines, one for each address and
 * data pair. DescribeTransfer puts the chip select in front of the lines of DescribeCommands,
 * which cuts the bytes into pairs and finds the reply to each. CommandLine and Describe then join
 * the register's name, the meaning of the data and the keys held down. Nothing is kept between
 * calls, and a key word of -1 means throughout that there is no reply to show.
 */
#include "expected/CommandDecoder.h"

#include <array>
#include <string_view>

#include "chip/ChipTables.h"
#include "expected/ExpectedTexts.h"

namespace expected {
namespace {

using texts::Tr;

// The index is the bit number in a segment byte, and also the low three bits of a segment address.
constexpr std::array<const char*, 8> Segments = {"a", "b", "c", "d", "e", "f", "g", "dp"};

QString Hex2(unsigned value) {
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0'));
}

// The register's name as the register list shows it, without its address in front.
QString RegisterName(std::uint8_t address) {
    // The name list has no entry for address 0x1f, so the mapping register at 0x20 sits at index
    // 31. The address must have passed IsRegister, or the index could leave the list.
    const int index = address == chip::ExtendedMapRegister ? 31 : address;
    const std::string_view name = chip::RegisterNames[static_cast<std::size_t>(index)];
    const QString shown = Tr(name.data());  // the list holds literals, so it ends in a NUL
    const qsizetype space = shown.indexOf(QLatin1Char(' '));
    return space >= 0 ? shown.mid(space + 1) : shown;
}

// The decimal digits' shapes (segments a-g, a 0 bit lit), as the chip tables decode them.
constexpr std::array<std::uint8_t, 10> DecimalShapes = {0x40, 0x79, 0x24, 0x30, 0x19,
                                                        0x12, 0x02, 0x78, 0x00, 0x10};

// The point is masked off before the shapes are compared, so 0xf9 reads as "1" and 0x79 as "1."
// with its point lit. A pattern that is no decimal digit is given as the names of its lit
// segments.
QString Pattern(std::uint8_t segments) {
    if (segments == chip::DarkSegments) {
        return Tr(texts::AllDark);
    }
    const auto shape = static_cast<std::uint8_t>(segments & ~chip::DecimalPointBit);
    for (std::size_t digit = 0; digit < DecimalShapes.size(); ++digit) {
        if (DecimalShapes[digit] == shape) {
            const bool point = (segments & chip::DecimalPointBit) == 0;
            return QStringLiteral("\"%1%2\"")
                .arg(digit)
                .arg(point ? QStringLiteral(".") : QString());
        }
    }
    return Tr(texts::LitSegments).arg(CommandDecoder::SegmentNames(segments, false));
}

// Bit 0 stands for position `first`: bits 0x05 with first 8 give positions 8 and 10.
QString Positions(std::uint8_t bits, int first) {
    if (bits == 0) {
        return Tr(texts::NoBlinking);
    }
    QStringList positions;
    for (int bit = 0; bit < 8; ++bit) {
        if ((bits >> bit & 1) != 0) {
            positions << QString::number(first + bit);
        }
    }
    return Tr(texts::BlinkingPositions).arg(positions.join(QLatin1Char(' ')));
}

// The two range tests rely on the register order: digit registers first, then the segment blink
// registers, then the rest. Digit data lights a segment with a 0 bit, while blink data marks one
// with a 1 bit, hence the different flags to SegmentNames.
QString Meaning(std::uint8_t address, std::uint8_t data) {
    if (address < chip::SegmentBlinkRegister0) {
        return Pattern(data);
    }
    if (address < chip::DigitBlinkLowRegister) {
        return data == 0
                   ? Tr(texts::NoBlinking)
                   : Tr(texts::BlinkingSegments).arg(CommandDecoder::SegmentNames(data, true));
    }
    switch (address) {
        case chip::DigitBlinkLowRegister:
            return Positions(data, 0);
        case chip::DigitBlinkHighRegister:
            return Positions(data, 8);
        case chip::DecodeRegister:
            return Tr(texts::PositionShows)
                .arg(data >> 4)
                .arg(QString::number(data & 0x0f, 16).toUpper());
        // Bit 7 chooses dark, bits 3 to 6 the position and bits 0 to 2 the segment: 0x97 puts out
        // the point of position 2.
        case chip::SegmentAddressRegister:
            return Tr((data & 0x80) != 0 ? texts::SegmentDark : texts::SegmentLit)
                .arg((data & 0x7f) >> 3)
                .arg(QLatin1String(Segments[data & 7]));
        case chip::GroupRegister:
            return Tr(texts::EveryPosition).arg(Pattern(data));
        default:  // blink speed, extended decode and mapping: the chip's own meaning
            return Tr(texts::Value).arg(Hex2(data));
    }
}

// Leaves out the gap at 0x1f and all addresses above the mapping register; RegisterName and
// Meaning depend on this test.
bool IsRegister(std::uint8_t address) {
    return address <= chip::ExtendedDecodeRegister || address == chip::ExtendedMapRegister;
}

// The reply bytes lie at the same offsets as the command's two bytes. A missing or too short
// receive buffer gives -1, which no 16-bit word can equal.
int KeyWordOf(const std::uint8_t* rx, std::size_t rxCount, std::size_t at) {
    if (rx == nullptr || at + 1 >= rxCount) {
        return -1;
    }
    return chip::ReplyWord(rx[at], rx[at + 1]);
}

}  // namespace

// `set` is the bit value that selects a segment: false lists the 0 bits (lit), true the 1 bits
// (blinking). With no match the text is empty.
QString CommandDecoder::SegmentNames(std::uint8_t segments, bool set) {
    QStringList names;
    for (int bit = 0; bit < 8; ++bit) {
        if (((segments >> bit & 1) != 0) == set) {
            names << QLatin1String(Segments[static_cast<std::size_t>(bit)]);
        }
    }
    return names.join(QLatin1Char(' '));
}

// A 0 bit means the key is down, so a word of 0xffff reports no key.
QString CommandDecoder::ReplyText(std::uint16_t word) {
    QStringList down;
    for (int key = 0; key < 16; ++key) {
        if ((word >> chip::ReplyBitOfKey(key) & 1) == 0) {
            down << QString::number(key);
        }
    }
    const QString hex = QStringLiteral("%1").arg(word, 4, 16, QLatin1Char('0'));
    return down.isEmpty() ? Tr(texts::ReplyNoKeyDown).arg(hex)
                          : Tr(texts::ReplyKeysDown).arg(hex, down.join(QLatin1Char(' ')));
}

QString CommandDecoder::Describe(std::uint8_t address, std::uint8_t data, int keyWord) {
    // Tested before IsRegister, which would reject the read command. Its data byte is not shown,
    // as only the reply matters.
    if (address == chip::ReadCommand) {
        return keyWord < 0 ? Tr(texts::ReadKeys)
                           : Tr(texts::KeyWordRead).arg(keyWord, 4, 16, QLatin1Char('0'));
    }
    const QString reply =
        keyWord < 0 ? QString()
                    : QStringLiteral("  ") + ReplyText(static_cast<std::uint16_t>(keyWord));
    // The reply is still added here, since the key word comes back whatever the address was.
    if (!IsRegister(address)) {
        return Tr(texts::NoSuchRegister).arg(Hex2(address)) + reply;
    }
    return RegisterName(address) + QStringLiteral(": ") + Meaning(address, data) + reply;
}

QString CommandDecoder::CommandLine(std::uint8_t address, std::uint8_t data, int keyWord) {
    return Hex2(address) + QLatin1Char(' ') + Hex2(data) + QStringLiteral("  ") +
           Describe(address, data, keyWord);
}

// Five bytes give two command lines and one line for the incomplete rest. A null `tx` gives no
// lines, and a nonzero `result` marks each line as failed.
QStringList CommandDecoder::DescribeCommands(const std::uint8_t* tx, std::size_t txCount,
                                             const std::uint8_t* rx, std::size_t rxCount,
                                             std::int32_t result) {
    QStringList lines;
    const QString failed =
        result != 0 ? QStringLiteral("  ") + Tr(texts::TransferFailed) : QString();
    for (std::size_t at = 0; tx != nullptr && at < txCount; at += 2) {
        if (at + 1 >= txCount) {
            lines << Hex2(tx[at]) + QStringLiteral("     ") + Tr(texts::Incomplete) + failed;
            break;
        }
        // What a failed transfer received, if anything, is no reply of the chip.
        const int reply = result == 0 ? KeyWordOf(rx, rxCount, at) : -1;
        lines << CommandLine(tx[at], tx[at + 1], reply) + failed;
    }
    return lines;
}

QStringList CommandDecoder::DescribeTransfer(std::uint32_t chipSelect, const std::uint8_t* tx,
                                             std::size_t txCount, const std::uint8_t* rx,
                                             std::size_t rxCount, std::int32_t result) {
    QStringList lines = DescribeCommands(tx, txCount, rx, rxCount, result);
    // An empty transfer has no lines, so its chip select is not shown either.
    const QString head = QStringLiteral("cs=%1 ").arg(chipSelect);
    for (QString& line : lines) {
        line.prepend(head);
    }
    return lines;
}

}  // namespace expected
