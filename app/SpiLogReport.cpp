/*
 * Writes the reason at once, then posts a notice holding its own copy, as it may run after the
 * return.
 */
#include "app/SpiLogReport.h"

#include "platform/MainThread.h"
#include "platform/ShowMessage.h"
#include "platform/Translate.h"

void ReportSpiLogTrouble(const std::string& reason, platform::ErrorLineWriter& err) {
    err.Write(reason);
    platform::PostToMainThread([reason] {
        platform::ShowNotice(platform::Tr(SpiLogTroubleText).arg(QString::fromStdString(reason)));
    });
}
