#pragma once

#include <QtGlobal>

// What assistive technologies read of a test card's controls (UTF-8), translated where they
// are given (platform::Tr). The captions stay as they are; these add names where a control has
// no text of its own and say what each control does.
namespace card {

inline constexpr const char* KeyPressedName = QT_TRANSLATE_NOOP("vt441x", "按键 %1：按下");
inline constexpr const char* KeyReleasedName = QT_TRANSLATE_NOOP("vt441x", "按键 %1：松开");
inline constexpr const char* KeyDescription =
    QT_TRANSLATE_NOOP("vt441x", "芯片回复的按键状态，只能查看");

inline constexpr const char* PictureName = QT_TRANSLATE_NOOP("vt441x", "接口位置图");
inline constexpr const char* ModelDescription = QT_TRANSLATE_NOOP("vt441x", "此接口上芯片的型号");
inline constexpr const char* DemoDescription = QT_TRANSLATE_NOOP("vt441x", "要运行的演示程序");
inline constexpr const char* LowestDigitDescription =
    QT_TRANSLATE_NOOP("vt441x", "演示程序的设置：最低位所在的位置");
inline constexpr const char* WidthDescription =
    QT_TRANSLATE_NOOP("vt441x", "演示程序的设置：使用的位数");
inline constexpr const char* StartDescription =
    QT_TRANSLATE_NOOP("vt441x", "在此接口上运行所选的演示程序");
inline constexpr const char* StopDescription =
    QT_TRANSLATE_NOOP("vt441x", "停止此接口上运行的演示程序");
inline constexpr const char* RegisterDescription = QT_TRANSLATE_NOOP("vt441x", "要写入的寄存器");
inline constexpr const char* DataDescription =
    QT_TRANSLATE_NOOP("vt441x", "要写入的字节，按所选格式输入；回车键与“发送”相同");
inline constexpr const char* BinaryDescription =
    QT_TRANSLATE_NOOP("vt441x", "数据以二进制输入，以 0b 开头");
inline constexpr const char* DecimalDescription = QT_TRANSLATE_NOOP("vt441x", "数据以十进制输入");
inline constexpr const char* HexDescription =
    QT_TRANSLATE_NOOP("vt441x", "数据以十六进制输入，以 0x 开头");
inline constexpr const char* SendDescription =
    QT_TRANSLATE_NOOP("vt441x", "把数据写入此接口芯片的目标寄存器");

}  // namespace card
