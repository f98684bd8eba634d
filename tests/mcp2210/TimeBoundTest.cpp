// Every call of the driver ends within its time bound, measured on the device's own clock,
// whatever a slow, busy or silent bridge answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "mcp2210/Errors.h"
#include "mcp2210/Mcp2210Library.h"
#include "mcp2210/ReportChannel.h"
#include "mcp2210/TransferLoop.h"
#include "tests/mcp2210/TimedBridge.h"

namespace {

namespace p = mcp2210::protocol;

using Behaviour = TimedBridge::Behaviour;

struct BoundCase {
    const char* name;
    Behaviour behaviour;
    std::int64_t boundUs;  // the longest the transfer call may take
};

void PrintTo(const BoundCase& c, std::ostream* out) {
    *out << c.name;
}

class TimeBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(TimeBoundTest, ATransferFailsWithinItsBound) {
    const BoundCase& c = GetParam();
    TimedBridge bridge;
    TimedBus bus(bridge);
    mcp2210::Mcp2210Library library(bus, board::BoardWiring{});
    const BridgeLibrary::Handle handle = library.OpenByIndex(0x04D8, 0x00DE, 0, nullptr, nullptr);
    std::uint32_t rate = 64000, idle = 0x1FF, active = 0x1FC, d1 = 300, d2 = 0, d3 = 0, bpt = 2;
    std::uint8_t mode = 3;
    ASSERT_EQ(
        library.WriteSpiSettings(handle, 1, &rate, &idle, &active, &d1, &d2, &d3, &bpt, &mode), 0);
    const std::uint8_t tx[2] = {0x1b, 0x27};
    std::uint8_t rx[2] = {};
    std::uint32_t count = 2;
    ASSERT_EQ(library.Transfer(handle, tx, rx, &rate, &count, 1), 0) << "a right bridge first";

    bridge.behaviour = c.behaviour;
    const std::int64_t start = bridge.nowUs;
    EXPECT_LT(library.Transfer(handle, tx, rx, &rate, &count, 1), 0);
    EXPECT_LE(bridge.nowUs - start, c.boundUs);
    // The next call has a bound of its own, and ends within it too.
    const std::int64_t next = bridge.nowUs;
    std::uint32_t pins = 0;
    library.ReadPinValues(handle, &pins);
    EXPECT_LE(bridge.nowUs - next, 1000000);
}

INSTANTIATE_TEST_SUITE_P(
    Bridge, TimeBoundTest,
    ::testing::Values(
        // Four busy answers fill the second; a bound by count would take 401 of them.
        BoundCase{"BusyAfter249Ms", Behaviour::SlowBusy, 1000000},
        // One response timeout.
        BoundCase{"NeverAnswering", Behaviour::Silent, 251000},
        // Polled for the wire time of two bytes and a margin of 300 ms, not 400 polls.
        BoundCase{"EngineNeverFinishing", Behaviour::NeverFinishes, 302000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CallBound, BusyAnswersAreCountedAndTheCallBoundDoesNotCarryOver) {
    TimedBridge bridge;
    bridge.behaviour = Behaviour::SlowBusy;
    mcp2210::ReportChannel channel(std::make_unique<TimedDevice>(bridge));
    p::Report response{};
    const p::Report packet = p::EncodeTransferSpiData(nullptr, 0);
    channel.StartCall();
    EXPECT_EQ(channel.Command(packet, response), mcp2210::StillBusy);
    EXPECT_EQ(channel.BusyAnswers(), 4u);
    EXPECT_EQ(channel.Command(packet, response), mcp2210::CallTimedOut) << "the call is over";
    channel.StartCall();
    EXPECT_EQ(channel.Command(packet, response), mcp2210::StillBusy);
    EXPECT_EQ(channel.BusyAnswers(), 8u);
}

TEST(WireWait, IsCappedByTheLongestWireTheProgramAsksFor) {
    p::SpiSettings s;
    s.csToDataDelay = 3;
    s.bitRate = 64000;
    EXPECT_EQ(mcp2210::WireWaitUs(s, 2), mcp2210::WireTimeUs(s, 2));
    s.bitRate = 24000;
    EXPECT_EQ(mcp2210::WireWaitUs(s, 64), mcp2210::WireTimeUs(s, 64));
    s.bitRate = 1;  // a bridge that says so
    EXPECT_EQ(mcp2210::WireWaitUs(s, 2), mcp2210::LongestWireBitsUs + 300);
}

}  // namespace
