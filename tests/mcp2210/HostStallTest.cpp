// Time the host lost (a stopped process, a paused machine, a host too loaded to run the
// program) is not the bridge's: a call whose bridge answers succeeds however long the host
// stalled in it, a bridge that does not answer still fails within its bound, and the monitor
// tells the user to replug only a bridge that failed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/BoardWiring.h"
#include "bus/SpiBus.h"
#include "mcp2210/Errors.h"
#include "mcp2210/Mcp2210Library.h"
#include "mcp2210/ReportChannel.h"
#include "monitor/PeriodicCheck.h"
#include "tests/mcp2210/TimedBridge.h"
#include "tests/monitor/FakeMonitorWindow.h"

namespace {

namespace p = mcp2210::protocol;
using Wait = TimedBridge::Wait;

constexpr std::int64_t StallUs = 1500000;          // a SIGSTOP and SIGCONT 1.5 s apart
constexpr std::int64_t DebuggerStopUs = 60000000;  // a minute at a breakpoint

// The driver's calls as the channel makes them on a connection, then a transfer and a pin
// read, on a bridge that answers like the part. The rate is slow enough for the transfer to
// wait out its wire.
struct Driver {
    static constexpr std::uint32_t Rate = 2000;

    TimedBridge bridge;
    TimedBus bus{bridge};
    mcp2210::Mcp2210Library library{bus, board::BoardWiring{}};
    BridgeLibrary::Handle handle = BridgeLibrary::InvalidHandle;

    std::int32_t Open() {
        handle = library.OpenByIndex(0x04D8, 0x00DE, 0, nullptr, nullptr);
        return library.LastOpenError();
    }
    std::int32_t Configure() {
        std::uint32_t rate = Rate, idle = 0x1FF, active = 0x1FC, d1 = 300, d2 = 0, d3 = 0;
        std::uint32_t bpt = 2;
        std::uint8_t mode = 3;
        return library.WriteSpiSettings(handle, 1, &rate, &idle, &active, &d1, &d2, &d3, &bpt,
                                        &mode);
    }
    std::int32_t Transfer() {
        const std::uint8_t tx[2] = {0x1b, 0x27};
        std::uint8_t rx[2] = {};
        std::uint32_t rate = Rate, count = 2;
        return library.Transfer(handle, tx, rx, &rate, &count, 1);
    }
    std::int32_t ReadPins() {
        std::uint32_t pins = 0;
        return library.ReadPinValues(handle, &pins);
    }
};

enum class Call { Open, Configure, Transfer, ReadPins };

struct StallCase {
    const char* name;
    Call call;  // the call the host stalls in
    Wait in;
    int nth;
    std::int64_t us;
};

const StallCase kStallCases[] = {
    {"open, waiting for the answer to its cancel", Call::Open, Wait::Read, 1, StallUs},
    {"SPI settings, writing them", Call::Configure, Wait::Write, 1, StallUs},
    {"transfer, writing its data packet", Call::Transfer, Wait::Write, 1, StallUs},
    {"transfer, waiting for the data packet's answer", Call::Transfer, Wait::Read, 1, StallUs},
    {"transfer, waiting out the wire", Call::Transfer, Wait::HostWait, 1, StallUs},
    {"transfer, writing the packet that collects", Call::Transfer, Wait::Write, 2, StallUs},
    {"transfer, waiting for the collected bytes", Call::Transfer, Wait::Read, 2, StallUs},
    {"transfer, a minute at a breakpoint", Call::Transfer, Wait::Read, 1, DebuggerStopUs},
    {"pin read, waiting for the answer", Call::ReadPins, Wait::Read, 1, StallUs},
};

TEST(HostStall, ACallWhoseBridgeAnswersSucceedsHoweverLongTheHostStalledInIt) {
    for (const StallCase& c : kStallCases) {
        SCOPED_TRACE(c.name);
        Driver d;
        // The stall is made ready just before the call it lands in.
        auto arm = [&](Call call) {
            if (call == c.call) {
                d.bridge.StallIn(c.in, c.nth, c.us);
            }
        };
        const std::int64_t startUs = d.bridge.nowUs;
        arm(Call::Open);
        EXPECT_EQ(d.Open(), 0);
        arm(Call::Configure);
        EXPECT_EQ(d.Configure(), 0);
        arm(Call::Transfer);
        EXPECT_EQ(d.Transfer(), 0);
        arm(Call::ReadPins);
        EXPECT_EQ(d.ReadPins(), 0);
        EXPECT_FALSE(d.bridge.stall) << "the stall did not happen";
        EXPECT_GE(d.bridge.nowUs - startUs, c.us);
        EXPECT_EQ(d.Transfer(), 0) << "the next call";
    }
}

TEST(HostStall, TheTimeBetweenExchangesIsTheHostsOwn) {
    TimedBridge bridge;
    mcp2210::ReportChannel channel(std::make_unique<TimedDevice>(bridge));
    p::Report response{};
    channel.StartCall();
    ASSERT_EQ(channel.Command(p::EncodeGetGpioValues(), response), mcp2210::Ok);
    const std::int64_t left = channel.RemainingUs();
    bridge.nowUs += StallUs;  // the process stopped between two exchanges of one call
    EXPECT_EQ(channel.RemainingUs(), left);
    EXPECT_EQ(channel.Command(p::EncodeGetGpioValues(), response), mcp2210::Ok);
}

// The bridge's own slowness still counts: a stall in the middle does not let a bridge that
// answers busy hold the caller past its bound.
TEST(HostStall, ABusyBridgeStillFailsWithinItsBoundOfItsOwnTime) {
    for (const Wait in : {Wait::Write, Wait::Read}) {
        SCOPED_TRACE(in == Wait::Write ? "stall in a write" : "stall in a read");
        Driver d;
        ASSERT_EQ(d.Open(), 0);
        ASSERT_EQ(d.Configure(), 0);
        d.bridge.behaviour = TimedBridge::Behaviour::SlowBusy;
        d.bridge.StallIn(in, 2, StallUs);
        const std::int64_t startUs = d.bridge.nowUs;
        EXPECT_EQ(d.Transfer(), mcp2210::StillBusy);
        EXPECT_FALSE(d.bridge.stall);
        EXPECT_LE(d.bridge.nowUs - startUs - StallUs, mcp2210::ReportChannel::CallBoundUs);
    }
}

// --- the monitor over the driver -------------------------------------------------------

struct MonitoredBoard {
    Driver d;
    SpiBus bus{d.library};
    FakeMonitorWindow window{bus.Connected()};
    TPeriodicCheck monitor{true, bus, window};

    std::vector<std::string> Poll() {
        window.Clear();
        monitor.Poll();
        return window.What();
    }
    // A demonstration's command and its reply, as a runner sends it.
    void Demonstrate() { SpiBus::Hold(bus)->WriteRead(0x1b, 0x27, 1); }
};

TEST(HostStall, TheMonitorKeepsAConnectionWhoseHostStalledAndAdvisesReplugOnlyForAFailure) {
    MonitoredBoard board;
    board.Poll();
    ASSERT_TRUE(board.bus.IsConnected());
    ASSERT_TRUE(board.window.ShowsConnected());

    board.d.bridge.StallIn(Wait::Read, 1, StallUs);
    board.Demonstrate();
    EXPECT_FALSE(board.d.bridge.stall) << "the stall did not happen";
    EXPECT_TRUE(board.bus.IsConnected());
    EXPECT_EQ(board.Poll(), std::vector<std::string>{}) << "nothing to tell after a stall";
    EXPECT_TRUE(board.window.ShowsConnected());

    // A bridge that stops answering is a bridge error: told once, with the advice.
    board.d.bridge.behaviour = TimedBridge::Behaviour::Silent;
    board.Demonstrate();
    EXPECT_FALSE(board.bus.IsConnected());
    const std::vector<std::string> failed = {"text 未连接", "symbol hidden", "buttons 1 off",
                                             "buttons 2 off",
                                             std::string("advice ") + TPeriodicCheck::ReplugText};
    EXPECT_EQ(board.Poll(), failed);
    EXPECT_EQ(board.Poll(), std::vector<std::string>{});
}

}  // namespace
