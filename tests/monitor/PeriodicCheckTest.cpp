// The monitor's polls, driven one at a time from the test: the connection states, the key
// lines, and where the bus lock is held.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "bus/SpiBus.h"
#include "monitor/PeriodicCheck.h"
#include "tests/fakes/RecordingBridge.h"
#include "tests/monitor/FakeMonitorWindow.h"
#include "tests/support/LockProbe.h"

using Call = RecordingBridge::Call;
using Command = RecordingBridge::Command;
using Events = std::vector<std::string>;

namespace {

const Events kShowConnected = {"text 已连接",  "symbol shown", "bind 1 cs 1",  "bind 2 cs 2",
                               "track bar 88", "buttons 1 on", "buttons 2 on", "advice "};
const Events kShowDisconnected = {"text 未连接", "symbol hidden", "buttons 1 off", "buttons 2 off",
                                  "advice "};
// After a bridge error with the bridge still plugged in: the same, and what to do about it.
const Events kShowBridgeFailed = {"text 未连接", "symbol hidden", "buttons 1 off", "buttons 2 off",
                                  "advice 接口板出错，请拔下后重新插入"};

struct Rig {
    RecordingBridge bridge;
    SpiBus bus{bridge};
    FakeMonitorWindow window{bus.Connected()};
    TPeriodicCheck monitor{true, bus, window};

    int callsWithoutLock = 0;
    int eventsUnderLock = 0;
    int transfersSeen = 0;

    Rig() {
        bridge.onCall = [this](Call) { callsWithoutLock += LockIsHeld(bus.Lock()) ? 0 : 1; };
        window.onEvent = [this](const FakeMonitorWindow::Event&) {
            eventsUnderLock += LockIsHeld(bus.Lock()) ? 1 : 0;
        };
        // The n-th transfer receives bytes n, so its reply word is n * 0x0101.
        bridge.rxByte = [this](const std::vector<std::uint8_t>&, std::size_t i) {
            transfersSeen += i == 0 ? 1 : 0;
            return static_cast<std::uint8_t>(transfersSeen);
        };
    }

    void PollWith(std::int32_t count, std::int32_t openError = 0, std::int32_t pinResult = 0) {
        bridge.count = count;
        bridge.openError = openError;
        bridge.pinResult = pinResult;
        window.Clear();
        bridge.ClearRecords();
        monitor.Poll();
    }

    void Connect() {
        PollWith(1);
        ASSERT_EQ(window.What(), kShowConnected);
    }

    bool ConfiguredAt64000() const {
        for (const auto& r : bridge.Records()) {
            if (r.call == Call::WriteSpiSettings && r.selector == 1 && r.args[0] == 64000) {
                return true;
            }
        }
        return false;
    }
};

struct MonitorTest : ::testing::Test, Rig {};

// --- connection states -------------------------------------------------------------------

struct Step {
    std::int32_t count;
    std::int32_t openError;
    std::int32_t pinResult;
    Events events;
    bool connectedAfter;
    std::size_t opens;
};

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

const Step kConnect{1, 0, 0, kShowConnected, true, 1};
const Step kStayConnected{1, 0, 0, {}, true, 0};
const Step kUnplug{0, 0, 0, kShowDisconnected, false, 0};

const Scenario kScenarios[] = {
    {"a bridge present at the first poll is opened and announced", {kConnect, kStayConnected}},
    {"no bridge: nothing happens", {{0, 0, 0, {}, false, 0}, {0, 0, 0, {}, false, 0}}},
    {"an open failure announces nothing and is retried at every poll",
     {{1, 5, 0, {}, false, 1}, {1, 5, 0, {}, false, 1}, kConnect}},
    {"unplugging clears the flag and announces the loss once",
     {kConnect, kUnplug, {0, 0, 0, {}, false, 0}}},
    {"plugging in again opens and announces afresh", {kConnect, kUnplug, kConnect}},
    // A failed pin read clears the flag; the window then stops offering the dead bridge,
    // once, until the bridge is unplugged and plugged in again.
    {"a bridge error is shown as not connected at the next poll",
     {kConnect,
      {1, 0, -1, {}, false, 0},
      {1, 0, 0, kShowBridgeFailed, false, 0},
      {1, 0, 0, {}, false, 0},
      kUnplug,
      kConnect}},
};

TEST(Monitor, ConnectionStateTable) {
    for (const Scenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.name);
        Rig fresh;
        for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
            SCOPED_TRACE("poll " + std::to_string(i + 1));
            const Step& step = scenario.steps[i];
            fresh.PollWith(step.count, step.openError, step.pinResult);
            EXPECT_EQ(fresh.window.What(), step.events);
            EXPECT_EQ(fresh.bus.IsConnected(), step.connectedAfter);
            EXPECT_EQ(fresh.bridge.CountOf(Call::OpenByIndex), step.opens);
            EXPECT_EQ(fresh.ConfiguredAt64000(), step.opens > 0 && step.openError == 0);
            // The window is always told with the flag down: before it goes up on a
            // connection, after it went down on a loss.
            for (const auto& e : fresh.window.events) {
                EXPECT_FALSE(e.connected) << e.what;
            }
        }
        EXPECT_EQ(fresh.callsWithoutLock, 0);
        EXPECT_EQ(fresh.eventsUnderLock, 0);
    }
}

TEST_F(MonitorTest, ConnectPollOpensIndexZeroConfiguresThenSamplesThePins) {
    PollWith(1);
    const auto records = bridge.Records();
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records.front().call, Call::CountBridges);
    EXPECT_EQ(records[1].call, Call::OpenByIndex);
    EXPECT_EQ(records[1].args[2], 0u);  // the first bridge found
    EXPECT_EQ(records.back().call, Call::ReadPinValues);
    EXPECT_TRUE(ConfiguredAt64000());
    EXPECT_TRUE(monitor.IsAttached());
}

TEST_F(MonitorTest, PollsWithoutABridgeOrWithAFailedOpenMakeOnlyTheirOwnCalls) {
    PollWith(0);
    EXPECT_EQ(bridge.Calls(), (std::vector<Call>{Call::CountBridges}));
    PollWith(1, 5);
    // The key lines are still sampled, against the failed handle.
    EXPECT_EQ(bridge.Calls(), (std::vector<Call>{Call::CountBridges, Call::OpenByIndex,
                                                 Call::LastOpenError, Call::ReadPinValues}));
    EXPECT_EQ(bridge.Records().back().handle, BridgeLibrary::InvalidHandle);
}

TEST_F(MonitorTest, ReplugReconfiguresAt64000AndMovesTheTrackBarBackTo88) {
    Connect();
    SpiBus::Hold(bus)->SetBitRate(128000);  // the user's choice during the first connection
    PollWith(0);
    PollWith(1);
    EXPECT_EQ(window.What(), kShowConnected);
    EXPECT_TRUE(ConfiguredAt64000());
    EXPECT_EQ(bus.View().CurrentBitRate(), 64000u);
}

TEST_F(MonitorTest, AStillConnectedBridgeCostsOneCountAndOnePinReadAPoll) {
    Connect();
    PollWith(1);
    EXPECT_EQ(bridge.Calls(), (std::vector<Call>{Call::CountBridges, Call::ReadPinValues}));
}

// --- key lines ---------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    std::vector<std::uint32_t> pinWords;  // one a poll, after the connecting one
    std::vector<Command> commands;
    Events events;
};

const Command kRead1{1, 0xFF, 0xFF};
const Command kRead2{2, 0xFF, 0xFF};

const KeyCase kKeyCases[] = {
    {"lines unchanged", {0x14, 0x14}, {}, {}},
    {"other pins are ignored", {0x1FF, 0x1F7, 0x14}, {}, {}},
    {"port 1 falls", {0x10}, {kRead1, kRead1}, {"keys 1 0101"}},
    {"port 2 falls", {0x04}, {kRead2, kRead2}, {"keys 2 0101"}},
    {"port 1 falls then rises",
     {0x10, 0x14},
     {kRead1, kRead1, kRead1, kRead1},
     {"keys 1 0101", "keys 1 0202"}},
    {"both fall in one poll: port 1, then port 2",
     {0x00},
     {kRead1, kRead1, kRead2, kRead2},
     {"keys 1 0101", "keys 2 0202"}},
    {"port 2 rises while port 1 falls",
     {0x04, 0x10},
     {kRead2, kRead2, kRead1, kRead1, kRead2, kRead2},
     {"keys 2 0101", "keys 1 0202", "keys 2 0303"}},
};

TEST(Monitor, KeyLineTable) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        Rig fresh;
        fresh.Connect();
        fresh.bridge.ClearRecords();
        fresh.window.Clear();
        Events events;
        for (std::uint32_t word : c.pinWords) {
            fresh.bridge.pinWord = word;
            fresh.monitor.Poll();
            for (const auto& e : fresh.window.What()) {
                events.push_back(e);
            }
            fresh.window.Clear();
            EXPECT_EQ(fresh.monitor.LastKeyLines(), word & 0x14);
        }
        EXPECT_EQ(fresh.bridge.Commands(), c.commands);
        EXPECT_EQ(events, c.events);
        // Each key read is one transfer of two read commands to one port.
        for (const auto& t : fresh.bridge.Transfers()) {
            EXPECT_EQ(t.tx, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
        }
        EXPECT_EQ(fresh.callsWithoutLock, 0);
        EXPECT_EQ(fresh.eventsUnderLock, 0);
    }
}

TEST(Monitor, BothLinesCountAsHighBeforeTheFirstSample) {
    Rig high;
    high.bridge.pinWord = 0x14;
    high.PollWith(1);
    EXPECT_TRUE(high.bridge.Transfers().empty());

    Rig low;
    low.bridge.pinWord = 0x00;
    low.PollWith(1);
    EXPECT_EQ(low.bridge.Commands(), (std::vector<Command>{kRead1, kRead1, kRead2, kRead2}));
}

TEST_F(MonitorTest, AFailedPinReadReadsAsBothLinesHigh) {
    Connect();
    PollWith(1, 0, -1);  // lines were high: no change, nothing read
    EXPECT_TRUE(bridge.Transfers().empty());
    EXPECT_EQ(monitor.LastKeyLines(), 0x14u);

    Rig low;
    low.bridge.pinWord = 0x00;
    low.PollWith(1);  // connects and reads both ports
    const std::uint16_t lastWord = low.bus.View().LastReply();
    low.PollWith(1, 0, -1);
    // Both lines "rose": both ports are read, but the failed bridge moves nothing and each
    // card is shown the channel's last word.
    EXPECT_TRUE(low.bridge.Transfers().empty());
    EXPECT_EQ(low.window.What(), (Events{"keys 1 0202", "keys 2 0202"}));
    EXPECT_EQ(lastWord, 0x0202);
}

TEST_F(MonitorTest, AKeyReadOnAnotherPortFirstSendsWhatIsQueuedForTheFirst) {
    Connect();
    SpiBus::Hold(bus)->Queue(0x1b, 0x27, 1);  // left queued by a card or a demonstration
    bridge.ClearRecords();
    bridge.pinWord = 0x04;
    monitor.Poll();
    EXPECT_EQ(bridge.Commands(), (std::vector<Command>{{1, 0x1b, 0x27}, kRead2, kRead2}));
}

}  // namespace
