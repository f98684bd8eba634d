// The window base that looks at a changing model: a window that is not on screen (hidden, or
// minimized) looks at nothing however often the model changes, and looks once it is back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <thread>

#include "views/CoalescedWindow.h"

namespace {

// Counts its looks; the model is the test, which calls the observer from a thread of its own.
class CountingWindow final : public views::CoalescedWindow {
  public:
    CountingWindow() : CoalescedWindow(nullptr) { observer = ChangeObserver(); }
    std::function<void()> observer;
    int looks = 0;
    int logLooks = 0;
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
        return false;
    }
    void LookAtLog() override { ++logLooks; }
};

void ChangeOnAnotherThread(CountingWindow& window) {
    std::thread model([&window] {
        for (int i = 0; i < 100; ++i) {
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

const AwayCase kAwayCases[] = {
    {"hidden", [](CountingWindow& w) { w.hide(); }, [](CountingWindow& w) { w.show(); }},
    {"minimized", [](CountingWindow& w) { w.setWindowState(Qt::WindowMinimized); },
     [](CountingWindow& w) { w.setWindowState(Qt::WindowNoState); }},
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

}  // namespace
