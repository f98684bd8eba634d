#include "views/CoalescedWindow.h"

#include <QEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QTimer>

namespace views {

CoalescedWindow::CoalescedWindow(QWidget* parent)
    : QWidget(parent), timer_(new QTimer(this)), logTimer_(new QTimer(this)), visibility_([this] {
          if (Shown()) {
              CatchUp();
          }
      }) {
    timer_->setSingleShot(true);
    timer_->setInterval(RefreshMs);
    connect(timer_, &QTimer::timeout, this, &CoalescedWindow::LookOnTimer);
    logTimer_->setSingleShot(true);
    logTimer_->setInterval(LogMs);
    connect(logTimer_, &QTimer::timeout, this, [this] {
        if (!Shown()) {
            return;
        }
        // A look coming within RefreshMs takes the append with it: the window is then painted
        // once for both, not twice.
        if (timer_->isActive()) {
            logWithLook_ = true;
        } else {
            LookAtLog();
        }
    });
}

std::function<void()> CoalescedWindow::ChangeObserver() {
    return [this, watch = liveness_.Watched()] { Changed(watch); };
}

void CoalescedWindow::Changed(const platform::LivenessToken::Watch& watch) {
    // One hand-over per look: the flag stays set until the look itself begins, so the many
    // changes of a demonstration before it cost the changing threads nothing but this test.
    if (changePosted_.exchange(true)) {
        return;
    }
    watch.Post([this] {
        // A window not shown leaves the flag set, so changes post nothing until it is shown.
        if (Shown()) {
            lookDue_ = true;
            LookSoon();
        }
    });
}

bool CoalescedWindow::LookScheduled() const {
    return timer_->isActive() || logTimer_->isActive() || logWithLook_ || changePosted_.load();
}

bool CoalescedWindow::Shown() const {
    return isVisible() && !isMinimized() && !visibility_.Covered();
}

void CoalescedWindow::LogSoon() {
    if (!logTimer_->isActive() && !logWithLook_) {
        logTimer_->start();
    }
}

void CoalescedWindow::LogNow() {
    logTimer_->stop();
    logWithLook_ = false;
    LookAtLog();
}

void CoalescedWindow::LookSoon() {
    if (!timer_->isActive()) {
        timer_->start();
    }
}

void CoalescedWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Before the native window is mapped: the change its map brings is not missed.
    visibility_.Watch(window()->winId());
    CatchUp();
}

void CoalescedWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    visibility_.Forget();
}

void CoalescedWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && Shown()) {
        CatchUp();  // restored from minimized
    }
}

void CoalescedWindow::CatchUp() {
    changePosted_.store(false);
    lookDue_ = true;
    LookSoon();
}

bool CoalescedWindow::KeepLooking() {
    if (ModelChanges() != lookedAt_) {
        return true;  // the flag stays set: the next look is the timer's
    }
    changePosted_.store(false);
    // A change counted before the flag was let go posted nothing: it is looked at now, unless
    // one after it has posted already.
    return ModelChanges() != lookedAt_ && !changePosted_.exchange(true);
}

void CoalescedWindow::LookOnTimer() {
    if (!Shown()) {
        logWithLook_ = false;
        return;  // nothing to draw; showing or restoring the window looks again
    }
    if (logWithLook_) {
        logWithLook_ = false;
        LookAtLog();
    }
    const bool again = KeepLooking();
    const std::uint64_t changes = ModelChanges();
    if (changes != lookedAt_ || lookDue_ || timeChanges_) {
        lookedAt_ = changes;
        lookDue_ = false;
        timeChanges_ = Look();
    }
    if (again || timeChanges_) {
        LookSoon();
    }
}

}  // namespace views
