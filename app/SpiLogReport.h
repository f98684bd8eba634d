#pragma once

#include <QtGlobal>
#include <memory>
#include <string>

#include "platform/ErrorLineWriter.h"
#include "platform/Reason.h"

// The message box's text, followed by the reason (UTF-8, a text to translate).
inline constexpr const char* SpiLogTroubleText = QT_TRANSLATE_NOOP("vt441x", "SPI日志无法写入：%1");

// The same for the recording of --record.
inline constexpr const char* RecordingTroubleText =
    QT_TRANSLATE_NOOP("vt441x", "录制文件无法写入：%1");

// Tells the user that the SPI log cannot be written, whether at start or later: one line on
// `err` in English (dropped when it has no room), and a message box in the window's language that
// is shown without waiting for anyone to close it. Any thread: the box is handed to the
// user-interface thread and not waited for.
void ReportSpiLogTrouble(const platform::Reason& reason, platform::ErrorLineWriter& err);
// The same for the recording.
void ReportRecordingTrouble(const platform::Reason& reason, platform::ErrorLineWriter& err);
