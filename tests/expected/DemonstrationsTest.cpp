#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "bus/LoggingBridge.h"
#include "bus/SpiBus.h"
#include "chip/ChipTables.h"
#include "demos/tests.h"
#include "expected/ExpectedDisplay.h"
#include "mcp2210/Mcp2210Library.h"
#include "platform/MainThread.h"
#include "tests/support/TimeZone.h"
#include "tests/support/VirtualClock.h"
#include "virtualboard/VirtualBoard.h"

namespace {

constexpr int Port = 1;
constexpr int Vt4412 = 2;  // the virtual board's chips start as this model

// The program's whole road to the virtual board, with the expected display fed from the
// bridge library's transfers as the program feeds it, on virtual time.
struct Rig {
    virtualboard::VirtualBoard board{virtualboard::Pacing::Accounted};
    mcp2210::Mcp2210Library library{board.HidBus(), board.Wiring()};
    expected::ExpectedDisplay display;
    LoggingBridge bridge{library, display};
    SpiBus bus{bridge};
    bool ended = false;

    Rig() {
        display.SetModel(1, Vt4412);
        display.SetModel(2, Vt4412);
    }

    // Runs demonstration `demo` on port 1 for `ms` of virtual time, then stops it.
    void RunDemo(testsupport::VirtualClock& clock, int demo, int lowest, int width,
                 std::int64_t ms) {
        {
            SpiBus::Hold hold(bus);
            ASSERT_GT(hold->CountDevices(), 0);
            ASSERT_NE(hold->Open(0), BridgeLibrary::InvalidHandle);
            hold->Configure(64000);
            bus.Connected() = true;
        }
        auto* runner = new TTests(true, bus, Port, demo, lowest, width);
        runner->OnTerminate = [this] { ended = true; };
        {
            testsupport::ScopedParticipant holdTime(clock);
            runner->Start();
            clock.SleepMs(ms);
            runner->Terminate();
        }
        ASSERT_TRUE(platform::WaitOnMainThread([this] { return ended; }, std::chrono::seconds(20)));
    }
};

struct DemoCase {
    int demo;
    int lowest;
    int width;
    std::int64_t stopMs;  // past the end of the first cycle
};

// Each demonstration's first cycle, fed the same traffic: whatever the expected display
// knows equals the simulated chip, and it knows the digits the demonstration wrote.
TEST(ExpectedDisplayOnTheVirtualBoard, AfterEachDemonstrationsFirstCycleItMatchesTheBoardsChip) {
    testsupport::UseUtcTimeZone();
    const DemoCase cases[] = {
        {0, 0, 3, 12'000},  // 1000 values of 10 ms, a second's pause
        {1, 2, 3, 12'000},  //
        {2, 0, 2, 4'500},   // 256 values, a second's pause
        {3, 0, 0, 15'000},  // about 13.5 s
        {4, 0, 4, 4'000},   // points up and down, the outline three times
        {5, 0, 6, 22'000},  // ten mappings twice over, a second each
        {6, 0, 4, 23'000},  // 0.5 s, 4 x 2 s, 4 x 3 s, 1 s
        {7, 0, 4, 9'000},   // 2 s, 5 s, 1 s
        {8, 0, 8, 12'000},  // the text scrolls in, then follows the seconds
    };
    for (const DemoCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "demonstration " << c.demo);
        testsupport::VirtualClock clock{1767268800};
        testsupport::ScopedVirtualClock useClock{clock};
        Rig rig;
        rig.RunDemo(clock, c.demo, c.lowest, c.width, c.stopMs);
        const chip::ChipSnapshot chip = rig.board.Snapshot(Port);
        const expected::ExpectedSnapshot seen = rig.display.Snapshot(Port, clock.NowUs());

        int knownRegisters = 0;
        for (int a = chip::PositionCount; a < chip::RegisterSpace; ++a) {
            if (seen.known[static_cast<std::size_t>(a)]) {
                ++knownRegisters;
                EXPECT_EQ(seen.chip.registers[a], chip.registers[a]) << "register " << a;
            }
        }
        for (int p = 0; p < chip::PositionCount; ++p) {
            const auto at = static_cast<std::size_t>(p);
            const auto known = static_cast<std::uint8_t>(~seen.unknownSegments[at]);
            EXPECT_EQ(seen.chip.registers[at] & known, chip.registers[at] & known)
                << "register " << p;
            const auto knownShown = static_cast<std::uint8_t>(~seen.unknownShown[at]);
            if (seen.chip.blinkLitPhase == chip.blinkLitPhase) {
                EXPECT_EQ(seen.chip.shown[at] & knownShown, chip.shown[at] & knownShown)
                    << "position " << p;
            }
            if (!seen.blinkUnknown) {
                EXPECT_EQ(seen.chip.blinking[at], chip.blinking[at]) << "position " << p;
            }
        }
        // The hexadecimal count shows letters whose look the never written extended decode
        // decides in part, so only the decimal demonstrations' digits are all known.
        if (c.demo != 2) {
            for (int p = c.lowest; p < c.lowest + c.width; ++p) {
                EXPECT_EQ(seen.unknownSegments[static_cast<std::size_t>(p)], 0) << "register " << p;
            }
        }
        EXPECT_GT(knownRegisters, 0);
        EXPECT_TRUE(seen.keyWordKnown);
        EXPECT_EQ(seen.keyWord, chip.keyWord);
    }
}

}  // namespace
