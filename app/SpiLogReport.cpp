#include "app/SpiLogReport.h"

#include "app/ShownReason.h"
#include "platform/MainThread.h"
#include "platform/ShowMessage.h"
#include "platform/Translate.h"

namespace {

// One line on `err` in English, and the box of `text` with the reason in the window's language,
// not waited for.
void ReportFileTrouble(const char* text, const platform::Reason& reason,
                       platform::ErrorLineWriter& err) {
    err.Write(reason.English());
    platform::PostToMainThread(
        [text, reason] { platform::ShowNotice(platform::Tr(text).arg(ShownReason(reason))); });
}

}  // namespace

void ReportSpiLogTrouble(const platform::Reason& reason, platform::ErrorLineWriter& err) {
    ReportFileTrouble(SpiLogTroubleText, reason, err);
}

void ReportRecordingTrouble(const platform::Reason& reason, platform::ErrorLineWriter& err) {
    ReportFileTrouble(RecordingTroubleText, reason, err);
}
