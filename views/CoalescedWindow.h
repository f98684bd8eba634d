#pragma once

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/MainThread.h"
#include "platform/WindowVisibility.h"

class QTimer;

namespace views {

// A window that shows a model changed by other threads, looking at it at most every RefreshMs
// and not at all while nothing changes. The model counts its changes (ModelChanges) and calls
// ChangeObserver's function after each one, on the thread that made it. The first change
// after a quiet spell posts one hand-over to the user-interface thread (through the window's
// liveness token, so nothing reaches a window gone); the look follows within RefreshMs (Look),
// and again every RefreshMs for as long as each look finds the count moved. Meanwhile the
// flag that a hand-over is under way stays set, so a busy model's threads hand nothing over
// and pay no heap work for the window, only a flag's test. The first look that finds nothing
// new lets the flag go. The timer also looks again for as long as Look says the picture
// changes with time alone (a blinking digit). A log part is appended at most every LogMs
// (LookAtLog), once LogSoon asks for it; when a look is due then, with that look, so the
// window is painted once for both.
//
// A window that is not shown (hidden, minimized, or covered whole by other windows) looks at
// nothing and leaves the flag set, so changes post nothing more; it looks at everything again
// when it is shown, restored or uncovered.
class CoalescedWindow : public QWidget {
    Q_OBJECT

  public:
    static constexpr int RefreshMs = 40;
    // Under traffic a log's lines scroll by faster than anyone reads them, and each append
    // draws the whole view anew: the appends are what a log costs, four a second.
    static constexpr int LogMs = 250;

    // True while a look is due (tests): never while nothing changes.
    bool LookScheduled() const;
    // On screen: visible, not minimized, and not covered whole by other windows.
    bool Shown() const;

  protected:
    explicit CoalescedWindow(QWidget* parent);

    // What the model is to call after each change; any thread, returns at once.
    std::function<void()> ChangeObserver();
    // The model's change count, grown before the observer is called. It is read after the
    // window lets its flag go, and grown before the model's thread tests the flag, each in an
    // order that keeps the two apart (sequentially consistent atomics, or one mutex), so one
    // of the two sides always sees the other's.
    virtual std::uint64_t ModelChanges() const = 0;
    // A look: brings what changed up to date. True while the picture changes with time alone,
    // so the timer looks again.
    virtual bool Look() = 0;
    // Appends what the log has new.
    virtual void LookAtLog() = 0;
    // The log is appended within LogMs (at once after LogNow).
    void LogSoon();
    void LogNow();

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Changed(const platform::LivenessToken::Watch& watch);
    void LookSoon();
    void LookOnTimer();
    // Back on screen: what changed meanwhile was not looked at.
    void CatchUp();
    // True when a change was counted that no look has seen yet, keeping the flag set while
    // the count moves; false once it let the flag go with nothing left to see.
    bool KeepLooking();

    QTimer* timer_;     // single shot: the next look
    QTimer* logTimer_;  // single shot: the log's next append
    std::atomic<bool> changePosted_{false};
    std::uint64_t lookedAt_ = 0;             // the change count the last look began from
    bool lookDue_ = true;                    // a hand-over, a show or a restore asks for a look
    bool timeChanges_ = false;               // the last look's picture changes with time alone
    bool logWithLook_ = false;               // the log's append is due, and waits for the next look
    platform::LivenessToken liveness_;       // what was posted to a window gone is dropped
    platform::WindowVisibility visibility_;  // covered whole by other windows
};

}  // namespace views
