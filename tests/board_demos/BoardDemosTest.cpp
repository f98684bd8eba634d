/*
 * Runs the demonstrations against the virtual board and checks what the chip on port 1 shows at
 * chosen moments of virtual time. SetUp opens the bridge; Run then starts a runner, lets time pass
 * to each moment, hands a snapshot to the test's callback, and stops the runner. Commands pass
 * from the runner through the bus and the library to the board, whose snapshots the tests read.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

#include "bus/SpiBus.h"
#include "demos/tests.h"
#include "mcp2210/Mcp2210Library.h"
#include "platform/LocalTime.h"
#include "platform/MainThread.h"
#include "tests/support/TimeZone.h"
#include "tests/support/VirtualClock.h"
#include "virtualboard/VirtualBoard.h"

namespace {

constexpr int Port = 1;

// What the eye reads off a window of digits, highest position first: digits, a blank for a
// dark position, '.' after a digit whose point is lit, '?' for any other pattern.
std::string Reading(const chip::ChipSnapshot& chip, int lowest, int width) {
    static const std::map<std::uint8_t, char> glyphs = {
        {0xc0, '0'}, {0xf9, '1'}, {0xa4, '2'}, {0xb0, '3'}, {0x99, '4'}, {0x92, '5'},
        {0x82, '6'}, {0xf8, '7'}, {0x80, '8'}, {0x90, '9'}, {0xbf, '-'}, {0xff, ' '}};
    std::string text;
    for (int p = lowest + width - 1; p >= lowest; --p) {
        const std::uint8_t segments = chip.shown[p];
        // A 0 bit lights a segment, and bit 7 is the point. Setting it for the look-up matches a
        // digit with or without its point: 0x10 becomes 0x90, a 9, and the clear bit then adds the
        // '.'.
        const auto glyph = glyphs.find(segments | 0x80);
        text += glyph == glyphs.end() ? '?' : glyph->second;
        if ((segments & 0x80) == 0) {
            text += '.';
        }
    }
    return text;
}

struct BoardDemos : ::testing::Test {
    testsupport::VirtualClock clock{1767268800};  // 2026-01-01 11:20:00 UTC
    testsupport::ScopedVirtualClock useClock{clock};
    virtualboard::VirtualBoard board{virtualboard::Pacing::Accounted};
    mcp2210::Mcp2210Library library{board.HidBus(), board.Wiring()};
    SpiBus bus{library};
    bool ended = false;

    static void SetUpTestSuite() { testsupport::UseUtcTimeZone(); }

    void SetUp() override {
        // No monitor runs here, so the fixture connects the bus itself; the hold ends with SetUp,
        // before a runner needs the bus.
        SpiBus::Hold hold(bus);
        ASSERT_GT(hold->CountDevices(), 0);
        ASSERT_NE(hold->Open(0), BridgeLibrary::InvalidHandle);
        hold->Configure(64000);
        bus.Connected() = true;
    }

    // Starts a runner on port 1, lets virtual time run to each of `moments` (milliseconds from
    // the start) and calls `look` there; then stops the runner and waits for its end.
    template <typename Look>
    void Run(int demo, int lowest, int width, std::initializer_list<std::int64_t> moments,
             Look look) {
        auto* runner = new TTests(true, bus, Port, demo, lowest, width);
        runner->OnTerminate = [this] { ended = true; };
        {
            testsupport::ScopedParticipant holdTime(clock);
            const std::int64_t start = clock.NowMs();
            runner->Start();
            for (std::int64_t at : moments) {
                // Reckoned from the start, not from the last look, so delays do not add up: after
                // 75, the moment 425 means 350 ms more. Moments must therefore ascend.
                clock.SleepMs(start + at - clock.NowMs());
                look(board.Snapshot(Port), at);
            }
            // Asked for while this thread still holds time, so the runner gets no further than the
            // last moment. The block ends before the wait below, since a sleeping runner needs
            // time to move on to reach its end.
            runner->Terminate();
        }
        ASSERT_TRUE(platform::WaitOnMainThread([this] { return ended; }, std::chrono::seconds(20)));
    }
};

TEST_F(BoardDemos, DecimalCountShowsItsValuesWithDarkLeadingPositionsAndStartsAgain) {
    // A value stands for 10 ms and the looks fall mid-step: 425 ms shows 42. A pass is 1000 values
    // plus the extra second, 11000 ms, so 11125 ms is 125 ms into the next pass and shows 12.
    const std::map<std::int64_t, std::string> expected = {{75, "  7"},    {425, " 42"},
                                                          {1235, "123"},  {9995, "999"},
                                                          {10995, "999"},  // held for a second
                                                          {11005, "  0"}, {11125, " 12"}};
    Run(0, 0, 3, {75, 425, 1235, 9995, 10995, 11005, 11125},
        [&](const chip::ChipSnapshot& chip, std::int64_t at) {
            EXPECT_EQ(Reading(chip, 0, 3), expected.at(at)) << "at " << at << " ms";
        });
}

TEST_F(BoardDemos, SegmentBlinkShows1999WithAPointThatBlinksThenGoesDark) {
    Run(7, 0, 0, {1000, 3000, 7500}, [](const chip::ChipSnapshot& chip, std::int64_t at) {
        if (at < 7000) {
            // The leading 1 carries segment g as well; the point of position 2 blinks.
            EXPECT_EQ(chip.registers[3], 0xb9) << at;
            EXPECT_EQ(chip.registers[2], 0x10) << at;
            EXPECT_EQ(chip.registers[1], 0x90) << at;
            EXPECT_EQ(chip.registers[0], 0x90) << at;
            // Here a 1 bit marks a blinking segment, whereas in registers a 0 bit lights one. 0xb9
            // is the digit 1 (0xf9) with bit 6 lit too, and 0x40 is that same bit, blinking by
            // 3000 ms but not at 1000.
            EXPECT_EQ(chip.blinking[2], 0x80) << at;
            EXPECT_EQ(chip.blinking[3], at < 2000 ? 0x00 : 0x40) << at;
        } else {
            EXPECT_EQ(Reading(chip, 0, 4), "    ") << at;
            EXPECT_EQ(chip.blinking[2] | chip.blinking[3], 0) << at;
        }
    });
}

TEST_F(BoardDemos, DateAndTimeOnSixDigitsShowsTheTimeAndFollowsTheSeconds) {
    board.SetChipModel(Port, 1);  // six digits
    Run(8, 0, 6, {5500, 6500, 67500}, [&](const chip::ChipSnapshot& chip, std::int64_t at) {
        // The expected text comes from the clock the board runs on, read while time is held. The
        // last look is 62 s after the first, so the minutes must have moved on too.
        const std::time_t now = clock.WallTime();
        const std::tm local = platform::LocalTime(now);
        char text[16];
        std::snprintf(text, sizeof text, "%02d.%02d.%02d", local.tm_hour, local.tm_min,
                      local.tm_sec);
        EXPECT_EQ(Reading(chip, 0, 6), text) << "at " << at << " ms";
    });
}

// Stopping a blink demonstration at any of its pauses leaves nothing blinking and all dark.
TEST_F(BoardDemos, BlinkDemonstrationsStoppedAtAPauseLeaveTheDisplayDarkAndStill) {
    struct Case {
        int demo;
        std::int64_t stopAt;
    };
    for (const Case c :
         {Case{6, 250}, Case{6, 2600}, Case{6, 9000}, Case{7, 1000}, Case{7, 4000}}) {
        SCOPED_TRACE(testing::Message()
                     << "demonstration " << c.demo << " stopped at " << c.stopAt << " ms");
        // Run does not clear this: left true by the round before, it would end the wait at once,
        // with the new runner still alive.
        ended = false;
        Run(c.demo, 0, 4, {c.stopAt}, [](const chip::ChipSnapshot&, std::int64_t) {});
        // Taken after the runner's end, so it shows what the demonstration leaves behind.
        const chip::ChipSnapshot chip = board.Snapshot(Port);
        for (int p = 0; p < 16; ++p) {
            EXPECT_EQ(chip.registers[p], 0xff) << "position " << p;
            EXPECT_EQ(chip.blinking[p], 0) << "position " << p;
        }
        EXPECT_EQ(chip.registers[0x18], 0);
        EXPECT_EQ(chip.registers[0x19], 0);
    }
}

}  // namespace
