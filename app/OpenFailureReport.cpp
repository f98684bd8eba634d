#include "app/OpenFailureReport.h"

void OpenFailureReport::operator()(const std::string& reason) const {
    std::fprintf(err_, "vt441x-tester: %s\n", reason.c_str());
    std::fflush(err_);
    receiver_.Post([show = show_, reason] { show(reason); });
}
