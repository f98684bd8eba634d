#include "app/SpiLogReport.h"

#include "platform/MainThread.h"
#include "platform/ShowMessage.h"
#include "platform/Translate.h"

namespace {

// One line on `err`, and the box of `text` with the reason, not waited for.
void ReportFileTrouble(const char* text, const std::string& reason,
                       platform::ErrorLineWriter& err) {
    err.Write(reason);
    platform::PostToMainThread([text, reason] {
        platform::ShowNotice(platform::Tr(text).arg(QString::fromStdString(reason)));
    });
}

}  // namespace

void ReportSpiLogTrouble(const std::string& reason, platform::ErrorLineWriter& err) {
    ReportFileTrouble(SpiLogTroubleText, reason, err);
}

void ReportRecordingTrouble(const std::string& reason, platform::ErrorLineWriter& err) {
    ReportFileTrouble(RecordingTroubleText, reason, err);
}
