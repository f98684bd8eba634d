#pragma once

// The texts a test card shows (UTF-8). Each \n\r is a line feed followed by a carriage return.
namespace card {

inline constexpr const char* CommandBoxTitle = "用户自定义指令";
inline constexpr const char* ModelText = "型号";
inline constexpr const char* DemoText = "演示程序";
inline constexpr const char* RegisterText = "目标寄存器";
inline constexpr const char* DataText = "数据";
inline constexpr const char* UnsetCaption = "---";
inline constexpr const char* LowestDigitCaption = "最低位位置";
inline constexpr const char* DisplayWidthCaption = "显示宽度";
inline constexpr const char* DemoWidthCaption = "演示宽度";
inline constexpr const char* StartText = "开始";
inline constexpr const char* StopText = "停止";
inline constexpr const char* SendText = "发送";
inline constexpr const char* BinaryText = "二进制";
inline constexpr const char* DecimalText = "十进制";
inline constexpr const char* HexText = "十六进制";

inline constexpr const char* BinaryPrefix = "0b";
inline constexpr const char* HexPrefix = "0x";

// Start with no demonstration chosen.
inline constexpr const char* SelectDemoMessage = "请选择演示程序";
// A data text that is not a byte in one of the three formats.
inline constexpr const char* FormatError =
    "输入数据格式或范围错误！\n\r\n\r二进制：0b00000000 - 0b11111111\n\r十进制：0 - 255\n\r"
    "十六进制：0x00 - 0xff";

}  // namespace card
