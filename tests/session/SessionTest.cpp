// The session's one shutdown: everything asked to stop and waited for up to a deadline, and
// told whether it all ended; a monitor stuck behind a bus lock held past the deadline is left
// running, and a later Stop can still end it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "demos/tests.h"
#include "session/Session.h"
#include "tests/fakes/RecordingBridge.h"
#include "tests/monitor/FakeMonitorWindow.h"
#include "tests/support/LockProbe.h"
#include "tests/support/VirtualClock.h"

namespace {

using std::chrono::steady_clock;

// A guard against a hang only; no test measures real time.
constexpr std::chrono::seconds Patience(20);

struct SessionTest : ::testing::Test {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    RecordingBridge bridge;
    Session session{bridge};
    FakeMonitorWindow window{session.Bus().Connected()};

    // A counting demonstration on `port`, registered as the cards do.
    void StartRunner(std::int32_t port) {
        auto* runner = new TTests(true, session.Bus(), port, 0, 0, 3);
        session.Runners().Add(runner, this);
        runner->Start();
    }
};

TEST_F(SessionTest, StopEndsTheMonitorAndEveryRunnerAndSaysSo) {
    bridge.count = 1;
    session.StartMonitor(window);
    {
        testsupport::ScopedParticipant holdTime(clock);
        clock.SleepMs(60);  // the first poll connects
        ASSERT_TRUE(session.Bus().IsConnected());
        StartRunner(1);
        StartRunner(2);
        clock.SleepMs(5);  // their first steps
    }
    ASSERT_EQ(session.Runners().Count(), 2u);

    EXPECT_TRUE(session.Stop(steady_clock::now() + Patience));
    EXPECT_FALSE(session.ThreadsRemain());
    EXPECT_EQ(session.Monitor(), nullptr);
    EXPECT_EQ(session.Runners().Count(), 0u);
    EXPECT_FALSE(LockIsHeld(session.Bus().Lock()));
    EXPECT_TRUE(session.Stop(steady_clock::now()));  // nothing left to stop
}

// The first `call` of the bridge blocks, with the bus lock held, until Release: a bridge that
// answers late, and the lock held that long.
struct StuckCall {
    explicit StuckCall(RecordingBridge& bridge, RecordingBridge::Call call) {
        bridge.onCall = [this, call](RecordingBridge::Call made) {
            if (made != call) {
                return;
            }
            std::unique_lock<std::mutex> hold(mutex);
            entered = true;
            changed.notify_all();
            changed.wait(hold, [this] { return released; });
        };
    }
    void WaitUntilEntered() {
        std::unique_lock<std::mutex> hold(mutex);
        changed.wait(hold, [this] { return entered; });
    }
    void Release() {
        std::lock_guard<std::mutex> hold(mutex);
        released = true;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
};

TEST_F(SessionTest, AMonitorStuckInAPollIsLeftRunningAndALaterStopStillEndsIt) {
    StuckCall stuck(bridge, RecordingBridge::Call::CountBridges);
    session.StartMonitor(window);
    stuck.WaitUntilEntered();
    EXPECT_FALSE(session.Stop(steady_clock::now() + std::chrono::milliseconds(50)));
    EXPECT_TRUE(session.ThreadsRemain());
    EXPECT_NE(session.Monitor(), nullptr);

    stuck.Release();
    EXPECT_TRUE(session.Stop(steady_clock::now() + Patience));
    EXPECT_FALSE(session.ThreadsRemain());
    EXPECT_EQ(session.Monitor(), nullptr);
}

TEST_F(SessionTest, ARunnerStuckInATransferMakesStopSayThatAThreadRemains) {
    StuckCall stuck(bridge, RecordingBridge::Call::Transfer);
    session.Bus().Connected() = true;
    StartRunner(1);
    stuck.WaitUntilEntered();
    EXPECT_FALSE(session.Stop(steady_clock::now() + std::chrono::milliseconds(50)));
    EXPECT_TRUE(session.ThreadsRemain());
    EXPECT_EQ(session.Runners().Count(), 1u);

    stuck.Release();
    EXPECT_TRUE(session.Stop(steady_clock::now() + Patience));
    EXPECT_EQ(session.Runners().Count(), 0u);
}

}  // namespace
