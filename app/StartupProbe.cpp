/*
 * Reports the moment the window is first painted and can then end the program. An event filter
 * waits for the first paint, removes itself, and leaves the report to the event loop.
 */
#include "app/StartupProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>

StartupProbe::StartupProbe(QWidget& window, const char* setting, std::FILE* out)
    : window_(window), out_(out) {
    if (setting == nullptr) {
        return;
    }
    active_ = true;
    // atoi gives 0 for text that is no number; with 0 the time is printed but the program keeps
    // running.
    quitAfterMs_ = std::max(0, std::atoi(setting));
    window_.installEventFilter(this);
}

StartupProbe::StartupProbe(QWidget& window) : StartupProbe(window, std::getenv(Variable)) {}

bool StartupProbe::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Paint && !shown_) {
        shown_ = true;
        window_.removeEventFilter(this);
        // Once the paint under way has been carried out and handed to the screen.
        QTimer::singleShot(0, this, [this] { WindowShown(); });
    }
    // False lets the window handle the event as usual.
    return false;
}

void StartupProbe::WindowShown() {
    // Counted from the steady clock's own epoch, not from the program's start.
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    std::fprintf(out_, "vt441x-tester probe: shown at %lld us\n", static_cast<long long>(now));
    std::fflush(out_);
    if (quitAfterMs_ > 0) {
        QTimer::singleShot(quitAfterMs_, QCoreApplication::instance(), &QCoreApplication::quit);
    }
}
