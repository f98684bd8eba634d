#include "app/OpenFailureReport.h"

void OpenFailureReport::operator()(const std::string& reason) const {
    if (!reason.empty()) {  // empty: what was told before no longer holds
        std::fprintf(err_, "vt441x-tester: %s\n", reason.c_str());
        std::fflush(err_);
    }
    receiver_.Post([show = show_, reason] { show(reason); });
}
