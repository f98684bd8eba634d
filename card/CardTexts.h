#pragma once

#include <QtGlobal>

// The texts a test card shows (UTF-8), translated where they are shown (platform::Tr). Each
// \n\r is a line feed followed by a carriage return.
namespace card {

inline constexpr const char* CommandBoxTitle = QT_TRANSLATE_NOOP("vt441x", "用户自定义指令");
inline constexpr const char* ModelText = QT_TRANSLATE_NOOP("vt441x", "型号");
inline constexpr const char* DemoText = QT_TRANSLATE_NOOP("vt441x", "演示程序");
inline constexpr const char* RegisterText = QT_TRANSLATE_NOOP("vt441x", "目标寄存器");
inline constexpr const char* DataText = QT_TRANSLATE_NOOP("vt441x", "数据");
inline constexpr const char* UnsetCaption = "---";
inline constexpr const char* LowestDigitCaption = QT_TRANSLATE_NOOP("vt441x", "最低位位置");
inline constexpr const char* DisplayWidthCaption = QT_TRANSLATE_NOOP("vt441x", "显示宽度");
inline constexpr const char* DemoWidthCaption = QT_TRANSLATE_NOOP("vt441x", "演示宽度");
inline constexpr const char* StartText = QT_TRANSLATE_NOOP("vt441x", "开始");
inline constexpr const char* StopText = QT_TRANSLATE_NOOP("vt441x", "停止");
inline constexpr const char* SendText = QT_TRANSLATE_NOOP("vt441x", "发送");
inline constexpr const char* BinaryText = QT_TRANSLATE_NOOP("vt441x", "二进制");
inline constexpr const char* DecimalText = QT_TRANSLATE_NOOP("vt441x", "十进制");
inline constexpr const char* HexText = QT_TRANSLATE_NOOP("vt441x", "十六进制");

inline constexpr const char* BinaryPrefix = "0b";
inline constexpr const char* HexPrefix = "0x";

// Start with no demonstration chosen.
inline constexpr const char* SelectDemoMessage = QT_TRANSLATE_NOOP("vt441x", "请选择演示程序");
// A data text that is not a byte in one of the three formats.
inline constexpr const char* FormatError = QT_TRANSLATE_NOOP(
    "vt441x",
    "输入数据格式或范围错误！\n\r\n\r二进制：0b00000000 - 0b11111111\n\r十进制：0 - 255\n\r"
    "十六进制：0x00 - 0xff");

}  // namespace card
