#pragma once

#include <QWidget>
#include <atomic>
#include <functional>

#include "platform/MainThread.h"

class QTimer;

namespace views {

// A window that shows a model changed by other threads, looking at it at most every RefreshMs
// and not at all while nothing changes. The model calls ChangeObserver's function after each
// change, on the thread that made it; the first change after a look posts one hand-over to the
// user-interface thread (through the window's liveness token, so nothing reaches a window
// gone), and the changes after it cost that thread nothing but a flag's test until the look.
// The look then follows within RefreshMs (Look), and again on the timer for as long as Look
// says the picture changes with time alone (a blinking digit). A log part is appended at most
// every LogMs (LookAtLog), once LogSoon asks for it.
//
// A window that is not shown (hidden, or minimized) looks at nothing and leaves the flag set,
// so changes post nothing more; it looks at everything again when it is shown or restored.
class CoalescedWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int RefreshMs = 40;
    static constexpr int LogMs = 100;

    // True while a look is due (tests): never while nothing changes.
    bool LookScheduled() const;
    // On screen: visible and not minimized.
    bool Shown() const;

  protected:
    explicit CoalescedWindow(QWidget* parent);

    // What the model is to call after each change; any thread, returns at once.
    std::function<void()> ChangeObserver();
    // A look: brings what changed up to date. True while the picture changes with time alone,
    // so the timer looks again.
    virtual bool Look() = 0;
    // Appends what the log has new.
    virtual void LookAtLog() = 0;
    // The log is appended within LogMs (at once after LogNow).
    void LogSoon();
    void LogNow();

    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Changed(const platform::LivenessToken::Watch& watch);
    void LookSoon();
    void LookOnTimer();

    QTimer* timer_;     // single shot: the next look
    QTimer* logTimer_;  // single shot: the log's next append
    std::atomic<bool> changePosted_{false};
    platform::LivenessToken liveness_;  // what was posted to a window gone is dropped
};

}  // namespace views
