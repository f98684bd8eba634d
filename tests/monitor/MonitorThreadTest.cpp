// The monitor as a running thread on virtual time: the poll period, and the hand-overs made
// while the user-interface thread itself uses the bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bus/SpiBus.h"
#include "monitor/PeriodicCheck.h"
#include "tests/fakes/RecordingBridge.h"
#include "tests/monitor/FakeMonitorWindow.h"
#include "tests/support/VirtualClock.h"

using Command = RecordingBridge::Command;

namespace {

struct RunningMonitor : ::testing::Test {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    RecordingBridge bridge;
    SpiBus bus{bridge};
    FakeMonitorWindow window{bus.Connected()};
    std::unique_ptr<TPeriodicCheck> monitor;

    void SetPins(std::uint32_t word) {
        std::lock_guard<std::recursive_mutex> hold(bridge.mutex);
        bridge.pinWord = word;
    }
    void SetCount(std::int32_t count) {
        std::lock_guard<std::recursive_mutex> hold(bridge.mutex);
        bridge.count = count;
    }
    // As the window's close does: ask, then wait (running hand-overs meanwhile).
    void StopMonitor() {
        monitor->Terminate();
        monitor.reset();
    }
    std::int64_t TimeOf(const std::string& what) const {
        for (const auto& e : window.events) {
            if (e.what == what) {
                return e.atMs;
            }
        }
        return -1;
    }
};

TEST_F(RunningMonitor, PollsEvery50MsAndHandsEveryChangeToTheMainThread) {
    {
        testsupport::ScopedParticipant holdTime(clock);
        monitor = std::make_unique<TPeriodicCheck>(false, bus, window);
        clock.SleepMs(60);  // the first poll, at 50 ms, finds the bridge
        EXPECT_EQ(TimeOf("text 已连接"), 50);
        EXPECT_TRUE(bus.IsConnected());

        SetPins(0x10);
        clock.SleepMs(50);
        EXPECT_EQ(TimeOf("keys 1 0000"), 100);

        SetCount(0);
        clock.SleepMs(50);
        EXPECT_EQ(TimeOf("text 未连接"), 150);
        EXPECT_FALSE(bus.IsConnected());
    }
    StopMonitor();
    for (const auto& e : window.events) {
        EXPECT_TRUE(e.onMainThread) << e.what;
    }
}

TEST_F(RunningMonitor, AStopRequestEndsTheThreadAfterTheSleepAndPollUnderWay) {
    {
        testsupport::ScopedParticipant holdTime(clock);
        monitor = std::make_unique<TPeriodicCheck>(false, bus, window);
        clock.SleepMs(60);  // first poll at 50 ms; the monitor now sleeps until 100 ms
        monitor->Terminate();
    }
    monitor.reset();
    EXPECT_EQ(bridge.CountOf(RecordingBridge::Call::CountBridges), 2u);
    EXPECT_EQ(clock.NowMs(), 100);
}

// The user-interface thread writes registers every millisecond, taking the bus lock each
// time, while the monitor connects and reads keys. Were a hand-over made with the lock held,
// the user-interface thread would wait for the lock while the monitor waits for it.
TEST_F(RunningMonitor, RegisterWritesOnTheMainThreadDoNotDeadlockWithTheAnnouncements) {
    int handOversUnderLock = 0;
    window.onEvent = [&](const FakeMonitorWindow::Event&) {
        // A handler run inside the hand-over also writes a register.
        if (!bus.Lock().TryAcquire()) {
            ++handOversUnderLock;
            return;
        }
        SpiBus::Hold(bus)->WriteRead(0x1d, 0x00, 2);  // the lock is re-entrant
        bus.Lock().Release();
    };
    {
        testsupport::ScopedParticipant holdTime(clock);
        monitor = std::make_unique<TPeriodicCheck>(false, bus, window);
        for (int ms = 0; ms < 200; ++ms) {
            if (ms == 120) {
                SetPins(0x00);  // both key lines fall: two reads and two hand-overs at 150 ms
            }
            SpiBus::Hold(bus)->WriteRead(0x1b, static_cast<std::uint8_t>(ms), 1);
            clock.SleepMs(1);
        }
    }
    StopMonitor();

    EXPECT_EQ(handOversUnderLock, 0);
    EXPECT_TRUE(window.ShowsConnected());
    EXPECT_NE(TimeOf("keys 1 0000"), -1);
    EXPECT_NE(TimeOf("keys 2 0000"), -1);
    // Every write made after the connection reached port 1, in order.
    std::vector<std::uint8_t> written;
    for (const Command& c : bridge.Commands()) {
        if (c.cs == 1 && c.address == 0x1b) {
            written.push_back(c.data);
        }
    }
    // (the write at 50 ms may come just before the flag goes up at that poll)
    ASSERT_GE(written.size(), 149u);
    for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i], 200 - written.size() + i);
    }
    // Key-word hand-overs run with the flag up, so their writes reached port 2.
    const auto commands = bridge.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), Command{2, 0x1d, 0x00}), 2);
}

}  // namespace
