#include "app/OpenFailureReport.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "app/main_form.h"

void ReportOpenFailure(const std::string& reason, std::FILE* err) {
    std::fprintf(err, "vt441x-tester: %s\n", reason.c_str());
    std::fflush(err);
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [reason] {
            if (Form1 != nullptr) {
                Form1->SetStatusTooltip(reason);
            }
        },
        Qt::QueuedConnection);
}
