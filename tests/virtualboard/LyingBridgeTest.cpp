// A virtual bridge that differs from the part the driver expects, driven through the SPI
// channel as the program drives it: whatever it answers, each operation ends within about a
// second of the bridge's time, and a bridge no sound wait follows from is not used.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "bus/Unit1.h"
#include "mcp2210/Mcp2210Library.h"
#include "tests/support/VirtualClock.h"
#include "virtualboard/VirtualBoard.h"

using virtualboard::BridgeFault;

namespace {

// About a second: the channel stops at the first failed call, and no call takes longer.
constexpr std::int64_t OperationBoundUs = 1020000;

struct LyingBridgeTest : ::testing::Test {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    virtualboard::VirtualBoard board{virtualboard::Pacing::Accounted};
    mcp2210::Mcp2210Library library{board.HidBus(), board.Wiring()};
    std::atomic<bool> connected{false};
    TSpiChannel channel{library, connected};
    std::vector<std::string> told;

    void SetUp() override {
        library.SetReasonObserver([this](const std::string& reason) { told.push_back(reason); });
    }
    void Connect() {
        ASSERT_NE(channel.Open(0), BridgeLibrary::InvalidHandle);
        channel.Configure(64000);
        connected = true;
    }
    // The bridge time `operation` took.
    std::int64_t Took(const std::function<void()>& operation) {
        const std::int64_t start = board.Bridge().NowUs();
        operation();
        return board.Bridge().NowUs() - start;
    }
};

struct ProbeCase {
    const char* name;
    std::function<void(virtualboard::VirtualBoard&)> fault;
    bool unusableTold;  // the driver refuses the bridge's settings and says why
};

void PrintTo(const ProbeCase& c, std::ostream* out) {
    *out << c.name;
}

class ProbeTest : public LyingBridgeTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeTest, EveryOperationFailsWithinItsBoundAndTheConnectionDrops) {
    const ProbeCase& c = GetParam();
    c.fault(board);
    Connect();
    // A two-byte write, the monitor's key read, a batch of eight commands.
    EXPECT_LE(Took([&] { channel.WriteRead(0x1b, 0x01, 1); }), OperationBoundUs);
    EXPECT_FALSE(connected);
    for (const auto& operation :
         std::vector<std::function<void()>>{[&] {
                                                channel.Queue(0xff, 0xff, 2);
                                                channel.WriteRead(0xff, 0xff, 2);
                                            },
                                            [&] {
                                                for (std::uint8_t i = 0; i < 8; ++i) {
                                                    channel.Queue(0x1b, i, 1);
                                                }
                                                channel.Flush();
                                            }}) {
        connected = true;  // as if the monitor had connected again
        EXPECT_LE(Took(operation), OperationBoundUs);
        EXPECT_FALSE(connected);
    }
    // A new connection is refused as quickly, and the reason is told once.
    EXPECT_LE(Took([&] { Connect(); }), OperationBoundUs);
    EXPECT_LE(Took([&] { channel.WriteRead(0x1b, 0x01, 1); }), OperationBoundUs);
    EXPECT_FALSE(connected);
    EXPECT_EQ(board.Snapshot(1).shown[0], 0xff) << "nothing reached the chip";
    ASSERT_EQ(told.size(), c.unusableTold ? 1u : 0u);
    if (c.unusableTold) {
        EXPECT_NE(told[0].find("cannot work with"), std::string::npos) << told[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bridge, ProbeTest,
    ::testing::Values(
        ProbeCase{"BitRateOf1BitPerSecond",
                  [](auto& b) { b.SetBridgeFault(BridgeFault::LyingBitRate, true); }, true},
        ProbeCase{"DelaysOf65535Steps",
                  [](auto& b) { b.SetBridgeFault(BridgeFault::LyingDelays, true); }, true},
        ProbeCase{"BusyAfter249Ms", [](auto& b) { b.SetBridgeFault(BridgeFault::SlowBusy, true); },
                  false},
        ProbeCase{"NeverAnsweringATransfer",
                  [](auto& b) { b.FailWithProbability(virtualboard::Fault::Transfer, 1.0, 1); },
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LyingBridgeTest, ASettingsAnswerFromBeforeTheCommandIsReadBackAndTheBoardWorks) {
    board.SetBridgeFault(BridgeFault::StaleSettingsEcho, true);
    Connect();
    board.SetKey(1, 5, true);
    EXPECT_EQ(channel.WriteRead(0x1b, 0x3a, 1), 0xdfff);
    for (std::uint8_t p = 0; p < 8; ++p) {
        channel.Queue(0x1b, static_cast<std::uint8_t>(p * 16 + p), 2);
    }
    channel.Flush();
    EXPECT_TRUE(connected);
    EXPECT_EQ(board.Snapshot(1).shown[3], 0x88);
    EXPECT_EQ(board.Snapshot(2).shown[7], 0xf8);
    ASSERT_EQ(told.size(), 1u) << "what the bridge holds is told once";
    EXPECT_NE(told[0].find("holds 63830 bit/s"), std::string::npos) << told[0];
}

TEST_F(LyingBridgeTest, KeyLinesLeftOutputsAreToldAndTheDisplayStillWorks) {
    board.SetBridgeFault(BridgeFault::KeyLinesOutputs, true);
    Connect();
    Connect();  // a reconnection does not tell it again
    EXPECT_NE(channel.WriteRead(0x1b, 0x05, 1), 0);
    EXPECT_TRUE(connected);
    EXPECT_EQ(board.Snapshot(1).shown[0], 0x92);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("key lines"), std::string::npos) << told[0];
}

}  // namespace
