/*
 * Shows each reason on the window through a callback that holds it by reference, hence the
 * window's liveness watch passed alongside.
 */
#include "app/StatusTooltipReport.h"

#include "app/ShownReason.h"
#include "app/main_form.h"

OpenFailureReport StatusTooltipReport(TForm1& window,
                                      std::shared_ptr<platform::ErrorLineWriter> err) {
    return OpenFailureReport(
        window.Liveness(),
        [&window](const platform::Reason& reason) {
            window.SetStatusTooltip(ShownReason(reason).toStdString());
        },
        std::move(err));
}
