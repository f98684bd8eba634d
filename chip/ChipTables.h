#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "chip/TextMark.h"

// The vocabulary of the VT441x display-driver chips: models with their digit counts, the
// register list shown to the user, the demonstration list, register addresses and the
// command and reply formats. Texts are UTF-8, shown translated (platform::Tr).
namespace chip {

inline constexpr std::array<std::string_view, 5> ModelNames = {
    QT_TRANSLATE_NOOP("vt441x", "VT4411 5位模式"),
    QT_TRANSLATE_NOOP("vt441x", "VT4411 6位模式"),
    "VT4412",
    "VT4413",
    "VT4414",
};
inline constexpr std::array<int, 5> ModelDigits = {5, 6, 16, 9, 4};
// Models without a chip-select input take the commands of both ports.
inline constexpr std::array<bool, 5> ModelHasChipSelect = {true, false, true, true, false};

inline constexpr std::array<std::string_view, 32> RegisterNames = {
    QT_TRANSLATE_NOOP("vt441x", "0x00 第0位显示寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x01 第1位显示寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x02 第2位显示寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x03 第3位显示寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x04 第4位显示寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x05 第5位显示寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x06 第6位显示寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x07 第7位显示寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x08 第8位显示寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x09 第9位显示寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x0a 第10位显示寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x0b 第11位显示寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x0c 第12位显示寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x0d 第13位显示寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x0e 第14位显示寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x0f 第15位显示寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x10 第0位段闪烁控制"),
    QT_TRANSLATE_NOOP("vt441x", "0x11 第1位段闪烁控制"),
    QT_TRANSLATE_NOOP("vt441x", "0x12 第2位段闪烁控制"),
    QT_TRANSLATE_NOOP("vt441x", "0x13 第3位段闪烁控制"),
    QT_TRANSLATE_NOOP("vt441x", "0x14 第4位段闪烁控制"),
    QT_TRANSLATE_NOOP("vt441x", "0x15 第5位段闪烁控制"),
    QT_TRANSLATE_NOOP("vt441x", "0x16 第6位段闪烁控制"),
    QT_TRANSLATE_NOOP("vt441x", "0x17 第7位段闪烁控制"),
    QT_TRANSLATE_NOOP("vt441x", "0x18 第0-7位位闪烁控制"),
    QT_TRANSLATE_NOOP("vt441x", "0x19 第8-15位位闪烁控制"),
    QT_TRANSLATE_NOOP("vt441x", "0x1a 闪烁速度控制"),
    QT_TRANSLATE_NOOP("vt441x", "0x1b 译码寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x1c 段寻址寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x1d 群操作寄存器"),
    QT_TRANSLATE_NOOP("vt441x", "0x1e 扩展位译码"),
    QT_TRANSLATE_NOOP("vt441x", "0x20 扩展位映射"),
};

inline constexpr std::array<std::string_view, 9> DemoNames = {
    QT_TRANSLATE_NOOP("vt441x", "十进制计数(无引导0)-驱动库函数"),
    QT_TRANSLATE_NOOP("vt441x", "十进制计数(保留引导0)-驱动库函数"),
    QT_TRANSLATE_NOOP("vt441x", "十六进制计数-驱动库函数"),
    QT_TRANSLATE_NOOP("vt441x", "群写入(全局写入)"),
    QT_TRANSLATE_NOOP("vt441x", "段寻址指令演示"),
    QT_TRANSLATE_NOOP("vt441x", "扩展位数字显示"),
    QT_TRANSLATE_NOOP("vt441x", "按位闪烁演示"),
    QT_TRANSLATE_NOOP("vt441x", "单独段闪烁演示"),
    QT_TRANSLATE_NOOP("vt441x", "显示日期时间"),
};

// The note a card shows while a model without chip select is chosen (\n\r as written).
inline constexpr std::string_view NoChipSelectNote =
    QT_TRANSLATE_NOOP("vt441x", "注意！无片选型号，另一端口指令将同时\n\r作用于本口");

// Register addresses.
inline constexpr std::uint8_t DigitRegister0 = 0x00;          // 0x00..0x0f: segment byte
inline constexpr std::uint8_t SegmentBlinkRegister0 = 0x10;   // 0x10..0x17: blink mask
inline constexpr std::uint8_t DigitBlinkLowRegister = 0x18;   // positions 0..7
inline constexpr std::uint8_t DigitBlinkHighRegister = 0x19;  // positions 8..15
inline constexpr std::uint8_t BlinkSpeedRegister = 0x1a;
inline constexpr std::uint8_t DecodeRegister = 0x1b;          // position * 16 + value
inline constexpr std::uint8_t SegmentAddressRegister = 0x1c;  // position * 8 + segment, bit 7 dark
inline constexpr std::uint8_t GroupRegister = 0x1d;           // one segment byte for all digits
inline constexpr std::uint8_t ExtendedDecodeRegister = 0x1e;
inline constexpr std::uint8_t ExtendedMapRegister = 0x20;
// Not a register: two of these in one transfer read the key word.
inline constexpr std::uint8_t ReadCommand = 0xFF;

inline constexpr int MaxDigits = 16;
inline constexpr std::uint8_t DarkSegments = 0xFF;  // segment byte of a dark digit
inline constexpr std::uint8_t DecimalPointBit = 0x80;

// Register address of an entry of RegisterNames: its index, but 0x20 for the last entry.
constexpr std::uint8_t RegisterAddress(int index) {
    return index == 31 ? ExtendedMapRegister : static_cast<std::uint8_t>(index);
}

// Reply word from the two bytes received during a command: the address byte's reply is the
// low half. A 0 bit is a pressed key.
constexpr std::uint16_t ReplyWord(std::uint8_t duringAddress, std::uint8_t duringData) {
    return static_cast<std::uint16_t>(duringAddress | (duringData << 8));
}

// The bit of the reply word that a test card's key `key` (0 to 15, four to a row) shows: the
// upper two rows show the high byte, the lower two the low byte. Every text that names the
// keys of a reply names them so.
constexpr int ReplyBitOfKey(int key) {
    return (key + 8) % 16;
}

}  // namespace chip
