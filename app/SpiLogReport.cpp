#include "app/SpiLogReport.h"

#include "platform/MainThread.h"
#include "platform/ShowMessage.h"
#include "platform/Translate.h"

void ReportSpiLogTrouble(const std::string& reason, std::FILE* err) {
    std::fprintf(err, "vt441x-tester: %s\n", reason.c_str());
    std::fflush(err);
    platform::PostToMainThread([reason] {
        platform::ShowNotice(platform::Tr(SpiLogTroubleText).arg(QString::fromStdString(reason)));
    });
}
