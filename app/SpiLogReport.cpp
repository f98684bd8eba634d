#include "app/SpiLogReport.h"

#include "app/ShownReason.h"
#include "platform/MainThread.h"
#include "platform/ShowMessage.h"
#include "platform/Translate.h"

void ReportSpiLogTrouble(const platform::Reason& reason, platform::ErrorLineWriter& err) {
    err.Write(reason.English());
    platform::PostToMainThread([reason] {
        platform::ShowNotice(platform::Tr(SpiLogTroubleText).arg(ShownReason(reason)));
    });
}
