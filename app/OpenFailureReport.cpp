#include "app/OpenFailureReport.h"

#include "app/main_form.h"
#include "platform/MainThread.h"

void ReportOpenFailure(const std::string& reason, std::FILE* err) {
    std::fprintf(err, "vt441x-tester: %s\n", reason.c_str());
    std::fflush(err);
    platform::PostToMainThread([reason] {
        if (Form1 != nullptr) {
            Form1->SetStatusTooltip(reason);
        }
    });
}
