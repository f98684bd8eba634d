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
#include "tests/expected/OtherChoicesChip.h"
#include "tests/support/TimeZone.h"
#include "tests/support/VirtualClock.h"
#include "virtualboard/VirtualBoard.h"

namespace {

constexpr int Port = 1;
constexpr int Vt4412 = 2;  // the virtual board's chips start as this model

// The expected display as the program feeds it, and beside it a chip that makes other
// choices than the simulated one wherever the chip tables leave them to the chip (port 1's
// commands that worked).
struct BothChips final : TransferObserver {
    explicit BothChips(const board::BoardWiring& wiring) : wiring(wiring) {}
    void TransferDone(std::int64_t nowMs, std::uint32_t chipSelect, const std::uint8_t* tx,
                      std::size_t txCount, const std::uint8_t* rx, std::size_t rxCount,
                      std::int32_t result) override {
        display.TransferDone(nowMs, chipSelect, tx, txCount, rx, rxCount, result);
        if (result == 0 && (chipSelect & wiring.ChipSelectOf(Port)) != 0) {
            for (std::size_t at = 0; at + 1 < txCount; at += 2) {
                other.Execute(tx[at], tx[at + 1]);
            }
        }
    }
    void BridgeOpened(std::int64_t nowMs) override {
        display.BridgeOpened(nowMs);
        other = testsupport::OtherChoicesChip(chip::MaxDigits);
    }
    void ConnectionLost(std::int64_t nowMs) override {
        display.ConnectionLost(nowMs);
        other = testsupport::OtherChoicesChip(chip::MaxDigits);
    }
    board::BoardWiring wiring;
    expected::ExpectedDisplay display;
    testsupport::OtherChoicesChip other{chip::MaxDigits};
};

// The program's whole road to the virtual board, with the expected display fed from the
// bridge library's transfers as the program feeds it, on virtual time.
struct Rig {
    virtualboard::VirtualBoard board{virtualboard::Pacing::Accounted};
    mcp2210::Mcp2210Library library{board.HidBus(), board.Wiring()};
    BothChips chips{board.Wiring()};
    expected::ExpectedDisplay& display = chips.display;
    LoggingBridge bridge{library, chips};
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
        }
        // Nothing the choices of the simulated chip decide is drawn as known.
        for (std::int64_t later = 0; later < 1'000'000; later += 130'000) {
            const std::int64_t nowUs = clock.NowUs() + later;
            const expected::ExpectedSnapshot then = rig.display.Snapshot(Port, nowUs);
            for (int p = 0; p < then.chip.digitCount; ++p) {
                const auto at = static_cast<std::size_t>(p);
                const auto known =
                    static_cast<std::uint8_t>(~(then.unknownShown[at] | then.assumedShown[at]));
                EXPECT_EQ(then.chip.shown[at] & known, rig.chips.other.Shown(p, nowUs) & known)
                    << "position " << p;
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
