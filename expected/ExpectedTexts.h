/*
 * Holds the display's texts as untranslated source strings, which double as the keys their
 * translations are looked up by. QT_TRANSLATE_NOOP leaves the literal unchanged and only marks it
 * for Qt's extraction tool, so the constants need no translator when they are initialised.
 * Translation comes first, through Tr, and the %1, %2 markers are filled in afterwards, since a
 * string with its values already in it would match no key. Rewording a text here therefore
 * detaches it from its existing translations until those are updated too.
 */
#pragma once

#include <QtGlobal>

#include "platform/Translate.h"

// Every text of the expected display, marked for translation where it is defined (in the
// program's one context, platform::TextContext) and translated where it is shown (Tr).
// Arguments are filled in with QString::arg.
namespace expected::texts {

using platform::Tr;

// The meaning of a command's data byte.
inline constexpr const char* LitSegments = QT_TRANSLATE_NOOP("vt441x", "亮段 %1");
inline constexpr const char* AllDark = QT_TRANSLATE_NOOP("vt441x", "全暗");
inline constexpr const char* BlinkingSegments = QT_TRANSLATE_NOOP("vt441x", "闪烁段 %1");
inline constexpr const char* BlinkingPositions = QT_TRANSLATE_NOOP("vt441x", "闪烁位置 %1");
inline constexpr const char* NoBlinking = QT_TRANSLATE_NOOP("vt441x", "不闪烁");
// The 0x is part of the text, so the argument is the bare hex digits.
inline constexpr const char* Value = QT_TRANSLATE_NOOP("vt441x", "值 0x%1");
// The markers are numbered, so a translation may change their order but has to keep both.
inline constexpr const char* PositionShows = QT_TRANSLATE_NOOP("vt441x", "位置 %1 = %2");
inline constexpr const char* SegmentLit = QT_TRANSLATE_NOOP("vt441x", "位置 %1 段 %2 亮");
inline constexpr const char* SegmentDark = QT_TRANSLATE_NOOP("vt441x", "位置 %1 段 %2 暗");
inline constexpr const char* EveryPosition = QT_TRANSLATE_NOOP("vt441x", "全部位置 %1");
inline constexpr const char* ReadKeys = QT_TRANSLATE_NOOP("vt441x", "读按键");
inline constexpr const char* KeyWordRead = QT_TRANSLATE_NOOP("vt441x", "读按键: 按键字 %1");
inline constexpr const char* ReplyKeysDown = QT_TRANSLATE_NOOP("vt441x", "回复 %1：按键 %2 按下");
inline constexpr const char* ReplyNoKeyDown = QT_TRANSLATE_NOOP("vt441x", "回复 %1：无按键按下");
// Like Value, this carries its own 0x prefix.
inline constexpr const char* NoSuchRegister = QT_TRANSLATE_NOOP("vt441x", "无此寄存器 0x%1");
inline constexpr const char* Incomplete = QT_TRANSLATE_NOOP("vt441x", "不完整的指令");
inline constexpr const char* TransferFailed = QT_TRANSLATE_NOOP("vt441x", "传输失败");
inline constexpr const char* TransfersLeftOut =
    QT_TRANSLATE_NOOP("vt441x", "…… 此处 %1 次传输未显示");

// The window.
inline constexpr const char* WindowTitle = QT_TRANSLATE_NOOP("vt441x", "预期显示");
inline constexpr const char* Port1 = QT_TRANSLATE_NOOP("vt441x", "接口1");
inline constexpr const char* Port2 = QT_TRANSLATE_NOOP("vt441x", "接口2");
inline constexpr const char* Model = QT_TRANSLATE_NOOP("vt441x", "型号：%1");
// %1 takes a list, for which the names of the unknown parts stand below; AllKnown is the wording
// for when there is nothing to list.
inline constexpr const char* Unknown = QT_TRANSLATE_NOOP("vt441x", "未知：%1");
inline constexpr const char* AllKnown = QT_TRANSLATE_NOOP("vt441x", "显示状态已知");
inline constexpr const char* UnknownDigits = QT_TRANSLATE_NOOP("vt441x", "数字");
inline constexpr const char* UnknownBlinking = QT_TRANSLATE_NOOP("vt441x", "闪烁");
inline constexpr const char* UnknownMapping = QT_TRANSLATE_NOOP("vt441x", "扩展位映射");
inline constexpr const char* Assumed = QT_TRANSLATE_NOOP("vt441x", "假定：%1");
inline constexpr const char* AssumedDecoding = QT_TRANSLATE_NOOP("vt441x", "扩展位译码");
inline constexpr const char* AssumedUndefined = QT_TRANSLATE_NOOP("vt441x", "未定义的指令");
// Translated like the rest, because the mark between list items differs between languages.
inline constexpr const char* ListSeparator = QT_TRANSLATE_NOOP("vt441x", "、");
inline constexpr const char* Traffic = QT_TRANSLATE_NOOP("vt441x", "SPI指令");
inline constexpr const char* Clear = QT_TRANSLATE_NOOP("vt441x", "清除");
inline constexpr const char* BothPorts = QT_TRANSLATE_NOOP("vt441x", "两个接口");
inline constexpr const char* OnlyPort1 = QT_TRANSLATE_NOOP("vt441x", "只看接口1");
inline constexpr const char* OnlyPort2 = QT_TRANSLATE_NOOP("vt441x", "只看接口2");
inline constexpr const char* Hold = QT_TRANSLATE_NOOP("vt441x", "定格");
inline constexpr const char* Save = QT_TRANSLATE_NOOP("vt441x", "保存…");
inline constexpr const char* SaveTitle = QT_TRANSLATE_NOOP("vt441x", "保存SPI指令记录");
// Qt's file dialog syntax: ;; separates the filters and the parentheses hold the patterns, so a
// translation may change only the words around them.
inline constexpr const char* TextFiles =
    QT_TRANSLATE_NOOP("vt441x", "文本文件 (*.txt);;所有文件 (*)");
// Filled in by two chained arg calls, a %2 inside the file name would be replaced by the reason; a
// single arg call with both values replaces each marker once.
inline constexpr const char* SaveFailed = QT_TRANSLATE_NOOP("vt441x", "无法写入\"%1\"：%2");
inline constexpr const char* BridgeOpened =
    QT_TRANSLATE_NOOP("vt441x", "—— 桥接芯片已打开：显示回到未知 ——");
inline constexpr const char* ConnectionLost =
    QT_TRANSLATE_NOOP("vt441x", "—— 连接中断：显示回到未知 ——");
inline constexpr const char* GapInLog =
    QT_TRANSLATE_NOOP("vt441x", "—— 记录中此处缺少 %1 次传输：显示回到未知 ——");
inline constexpr const char* ShowingLive = QT_TRANSLATE_NOOP("vt441x", "显示：实时");
inline constexpr const char* ShowingEnd = QT_TRANSLATE_NOOP("vt441x", "显示：记录末尾");
// %1 is the entry's number and %2 its time in milliseconds. The text also names the yellow frame
// and the Esc key, so it has to change along with either.
inline constexpr const char* ShowingSelected = QT_TRANSLATE_NOOP(
    "vt441x", "显示：第 %1 条记录之后（%2 ms），黄框为所选指令改变的段；按 Esc 回到实时");
inline constexpr const char* SelectedTooOld = QT_TRANSLATE_NOOP(
    "vt441x", "所选的行早于保留的 %1 次传输，无法重建当时的显示；按 Esc 回到实时");
inline constexpr const char* Live = QT_TRANSLATE_NOOP("vt441x", "回到实时");
inline constexpr const char* FirstLine = QT_TRANSLATE_NOOP("vt441x", "第一条");
inline constexpr const char* PreviousLine = QT_TRANSLATE_NOOP("vt441x", "上一条");
inline constexpr const char* NextLine = QT_TRANSLATE_NOOP("vt441x", "下一条");
inline constexpr const char* LastLine = QT_TRANSLATE_NOOP("vt441x", "最后一条");
inline constexpr const char* ReplayTitle = QT_TRANSLATE_NOOP("vt441x", "预期显示 — 回放 %1");
// The compiler joins the adjacent literals into one string, and that whole string is the
// translation key. %3 and %4 are the models assumed for port 1 and port 2.
inline constexpr const char* ReplayNote = QT_TRANSLATE_NOOP(
    "vt441x",
    "回放 %1：%2 条记录。文件不记录型号：接口1按 %3、接口2按 %4 计算（用 --model1、--model2 "
    "指定）。");
inline constexpr const char* Explanation =
    QT_TRANSLATE_NOOP("vt441x",
                      "芯片按程序发出的指令应显示的内容。实心为已知；斜线为假定（芯片资料未规定，画"
                      "的是模拟芯片的选择，"
                      "寄存器值后加 ~）；连接后未写过的为未知（段画作虚线，寄存器为 ??）。");

}  // namespace expected::texts
