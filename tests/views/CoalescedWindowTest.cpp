// The window base that looks at a changing model: a window that is not on screen (hidden,
// minimized, or covered whole by another window) looks at nothing however often the model
// changes, and looks once it is back.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/MainThread.h"
#include "views/CoalescedWindow.h"

#ifdef VT_X11_VISIBILITY
#include <xcb/xcb.h>
#endif

namespace {

// Counts its looks; the model is the test, which calls the observer from a thread of its own.
class CountingWindow final : public views::CoalescedWindow {
  public:
    CountingWindow() : CoalescedWindow(nullptr) { observer = ChangeObserver(); }
    std::function<void()> observer;
    std::atomic<std::uint64_t> changes{0};
    int looks = 0;
    int logLooks = 0;
    bool changesWithTime = false;      // Look says the picture changes with time alone
    int logsWithALookStillToCome = 0;  // appends made while a look was due: painted apart
    bool TimerRunning() const {
        for (const QTimer* timer : findChildren<QTimer*>()) {
            if (timer->isActive()) {
                return true;
            }
        }
        return false;
    }

  private:
    bool Look() override {
        ++looks;
        LogSoon();
        return changesWithTime;
    }
    void LookAtLog() override {
        ++logLooks;
        for (const QTimer* timer : findChildren<QTimer*>()) {
            if (timer->interval() == RefreshMs && timer->isActive()) {
                ++logsWithALookStillToCome;
            }
        }
    }
    std::uint64_t ModelChanges() const override { return changes.load(); }
};

void ChangeOnAnotherThread(CountingWindow& window, int changes = 100) {
    std::thread model([&window, changes] {
        for (int i = 0; i < changes; ++i) {
            window.changes.fetch_add(1);
            window.observer();
        }
    });
    model.join();
}

struct AwayCase {
    const char* name;
    std::function<void(CountingWindow&)> leave;
    std::function<void(CountingWindow&)> comeBack;
};

#ifdef VT_X11_VISIBILITY
// The X server's word on the window's visibility, as Qt hands its events to the filters.
void Visibility(CountingWindow& window, std::uint8_t state) {
    xcb_visibility_notify_event_t event{};
    event.response_type = XCB_VISIBILITY_NOTIFY;
    event.window = static_cast<xcb_window_t>(window.winId());
    event.state = state;
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event, &result);
}
#endif

const AwayCase kAwayCases[] = {
    {"hidden", [](CountingWindow& w) { w.hide(); }, [](CountingWindow& w) { w.show(); }},
    {"minimized", [](CountingWindow& w) { w.setWindowState(Qt::WindowMinimized); },
     [](CountingWindow& w) { w.setWindowState(Qt::WindowNoState); }},
#ifdef VT_X11_VISIBILITY
    {"covered", [](CountingWindow& w) { Visibility(w, XCB_VISIBILITY_FULLY_OBSCURED); },
     [](CountingWindow& w) { Visibility(w, XCB_VISIBILITY_PARTIALLY_OBSCURED); }},
    {"covered, then hidden and shown",
     [](CountingWindow& w) { Visibility(w, XCB_VISIBILITY_FULLY_OBSCURED); },
     [](CountingWindow& w) {
         w.hide();
         w.show();
     }},
#endif
};

TEST(CoalescedWindow, AWindowNotOnScreenLooksAtNothingUntilItIsBack) {
    for (const AwayCase& c : kAwayCases) {
        SCOPED_TRACE(c.name);
        CountingWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&window] { return !window.LookScheduled(); }));
        window.looks = 0;
        window.logLooks = 0;

        c.leave(window);
        ASSERT_FALSE(window.Shown());
        ChangeOnAnotherThread(window);
        QCoreApplication::processEvents();  // the one hand-over the changes posted
        EXPECT_FALSE(window.TimerRunning());
        EXPECT_EQ(window.looks, 0);
        EXPECT_TRUE(window.LookScheduled());  // the change is remembered, posting nothing more

        c.comeBack(window);
        ASSERT_TRUE(window.Shown());
        EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.LookScheduled(); }));
        EXPECT_EQ(window.looks, 1);
        EXPECT_EQ(window.logLooks, 1);
    }
}

TEST(CoalescedWindow, ManyChangesOnAnotherThreadCostOneLookAndOneAppend) {
    CountingWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&window] { return !window.LookScheduled(); }));
    window.looks = 0;
    window.logLooks = 0;
    ChangeOnAnotherThread(window);
    EXPECT_TRUE(window.LookScheduled());
    EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.LookScheduled(); }));
    EXPECT_EQ(window.looks, 1);
    EXPECT_EQ(window.logLooks, 1);
}

// While looks come every RefreshMs (a blinking digit), each append of the log is made by a
// look, so the window is painted once for both rather than once for each.
TEST(CoalescedWindow, AnAppendDueWhileALookIsScheduledIsMadeWithThatLook) {
    CountingWindow window;
    window.changesWithTime = true;
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.logLooks >= 3; }));
    EXPECT_EQ(window.logsWithALookStillToCome, 0);
    EXPECT_GT(window.looks, window.logLooks);  // at most one append for each look

    window.hide();  // nothing more is due while it is not shown
    window.changesWithTime = false;
    QCoreApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.LookScheduled(); }));
}

// Counts the hand-overs queued for the main thread, which then runs them only when the test
// asks (CheckSynchronize); the event loop's own waker is back when it goes.
class CountedHandOvers {
  public:
    CountedHandOvers() {
        platform::SetMainThreadWaker([this] { queued_.fetch_add(1); });
    }
    ~CountedHandOvers() { platform::InstallQtHandOverWaker(); }
    int Queued() const { return queued_.load(); }

  private:
    std::atomic<int> queued_{0};
};

// Runs the hand-overs and the window's timers until `done`.
template <typename Done>
bool LookUntil(Done done) {
    return QTest::qWaitFor([&done] {
        platform::CheckSynchronize();
        return done();
    });
}

TEST(CoalescedWindow, AModelThatChangesBeforeEveryLookHandsOverOnceForAllOfThem) {
    CountedHandOvers handOvers;
    CountingWindow window;
    window.show();
    ASSERT_TRUE(LookUntil([&window] { return !window.LookScheduled(); }));
    window.looks = 0;
    const int quiet = handOvers.Queued();

    // As while a demonstration runs: each look finds the model changed again.
    constexpr int Rounds = 10;
    for (int round = 0; round < Rounds; ++round) {
        const int looked = window.looks;
        ChangeOnAnotherThread(window, 1);
        ASSERT_TRUE(LookUntil([&window, looked] { return window.looks > looked; }))
            << "round " << round;
    }
    EXPECT_EQ(window.looks, Rounds);
    EXPECT_EQ(handOvers.Queued() - quiet, 1);

    // Once the model is quiet the window stops looking, and the next change hands over again.
    ASSERT_TRUE(LookUntil([&window] { return !window.LookScheduled(); }));
    EXPECT_EQ(window.looks, Rounds);
    ChangeOnAnotherThread(window, 1);
    EXPECT_EQ(handOvers.Queued() - quiet, 2);
    EXPECT_TRUE(LookUntil([&window] { return window.looks == Rounds + 1; }));
}

}  // namespace
