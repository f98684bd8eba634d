// A board wired otherwise than the default: every part that drives, checks or simulates the
// board reads the one wiring value, so the commands of a port reach that port's chip, its key
// line is watched and read, and the board check finds every fact holding.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/BoardWiring.h"
#include "bus/LoggingBridge.h"
#include "bus/SpiBus.h"
#include "expected/ExpectedDisplay.h"
#include "mcp2210/BoardCheck.h"
#include "mcp2210/Mcp2210Library.h"
#include "monitor/PeriodicCheck.h"
#include "tests/monitor/FakeMonitorWindow.h"
#include "tests/support/VirtualClock.h"
#include "virtualboard/VirtualBoard.h"

namespace {

using virtualboard::BridgeFault;

constexpr std::uint8_t DigitRegister = 0x01;  // segment byte of position 1

// Port 1 on GP5 with its key line on GP2, port 2 on GP0 with its key line on GP6: the chip
// selects change pins and order, and a key line moves to a pin the default leaves unused.
board::BoardWiring Rewired() {
    board::BoardWiring wiring;
    wiring.ports = {{{5, 2}, {0, 6}}};
    return wiring;
}

struct Rewired : ::testing::Test {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    const board::BoardWiring wiring = ::Rewired();
    virtualboard::VirtualBoard board{virtualboard::Pacing::Accounted, true, wiring};
    mcp2210::Mcp2210Library driver{board.HidBus(), board.Wiring()};
    expected::ExpectedDisplay expected{wiring};
    LoggingBridge logging{driver, expected};
    SpiBus bus{logging, false, wiring};
    FakeMonitorWindow window{bus.Connected()};
    TPeriodicCheck monitor{true, bus, window};

    bool Saw(const std::string& event) const {
        const auto what = window.What();
        return std::find(what.begin(), what.end(), event) != what.end();
    }
};

TEST_F(Rewired, TheChannelConfiguresTheBridgeAsTheWiringSays) {
    monitor.Poll();
    ASSERT_TRUE(bus.IsConnected());
    EXPECT_EQ(board.Bridge().CurrentChipSettings().designation,
              (std::array<std::uint8_t, 9>{1, 0, 0, 2, 0, 1, 0, 0, 0}));
    EXPECT_EQ(board.Bridge().CurrentSpiSettings().activeCs, 0x1DE);  // GP0 and GP5 low
    // The cards are bound to their ports' chip-select masks.
    EXPECT_TRUE(Saw("bind 1 cs 32"));
    EXPECT_TRUE(Saw("bind 2 cs 1"));
}

TEST_F(Rewired, APortsCommandsReachItsOwnChipAndTheExpectedDisplayAgrees) {
    monitor.Poll();
    for (int port = 1; port <= 2; ++port) {
        SCOPED_TRACE(port);
        const std::uint8_t segments = port == 1 ? 0x11 : 0x22;
        SpiBus::Hold(bus)->WriteRead(DigitRegister, segments, wiring.ChipSelectOf(port));
        EXPECT_EQ(board.Snapshot(port).registers[DigitRegister], segments);
        EXPECT_EQ(expected.Snapshot(port, 0).chip.registers[DigitRegister], segments);
        EXPECT_TRUE(expected.Snapshot(port, 0).known[DigitRegister]);
    }
    EXPECT_EQ(board.Snapshot(1).registers[DigitRegister], 0x11);  // port 2's write left it
}

TEST_F(Rewired, AKeyOnAPortIsSeenOnItsLineAndReadFromItsChip) {
    monitor.Poll();
    for (int port = 1; port <= 2; ++port) {
        SCOPED_TRACE(port);
        window.Clear();
        board.SetKey(port, 0, true);  // key 0: bit 8 of the key word, 0 while pressed
        monitor.Poll();
        EXPECT_EQ(window.What(),
                  (std::vector<std::string>{"keys " + std::to_string(port) + " feff"}));
        EXPECT_EQ(monitor.LastKeyLines() & wiring.KeyLineOf(port), 0u);
        board.SetKey(port, 0, false);
        monitor.Poll();
    }
}

TEST_F(Rewired, TheBoardCheckFindsEveryFactHoldingOnThePinsOfTheWiring) {
    const mcp2210::BoardCheckReport report =
        mcp2210::CheckBoard(board.HidBus(), 0x04D8, 0x00DE, board.Wiring(), {0xFF, 0xFF});
    EXPECT_EQ(report.ExitCode(), 0) << report.Text();
    const std::string text = report.Text();
    for (const char* line : {"transfer on GP5 (port 1)", "transfer on GP0 (port 2)",
                             "GP0 chip select (1), GP1 GP2 GPIO (0)", "key lines GP2 and GP6"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

TEST_F(Rewired, KeyLinesLeftOutputsAreTheWiringsAndTheDriverNamesThem) {
    std::vector<std::string> told;
    driver.SetReasonObserver([&told](const std::string& reason) { told.push_back(reason); });
    board.SetBridgeFault(BridgeFault::KeyLinesOutputs, true);
    monitor.Poll();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("key lines GP2 and GP6 inputs"), std::string::npos) << told[0];
}

}  // namespace
