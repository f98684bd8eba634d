#include "app/OpenFailureReport.h"

void OpenFailureReport::operator()(const platform::Reason& reason) const {
    if (!reason.empty()) {  // empty: what was told before no longer holds
        err_->Write(reason.English());
    }
    receiver_.Post([show = show_, reason] { show(reason); });
}
