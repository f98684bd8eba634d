// The blink demonstrations: their steps and pauses, and the clean-up that leaves nothing
// blinking and the display dark whenever they are stopped after a cycle's first test.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/demos/DemoBench.h"
#include "tests/demos/RandSequence.h"

namespace {

std::uint8_t LowByte(int value) {
    return static_cast<std::uint8_t>(value & 0xff);
}

std::vector<Sent> DigitBlinkCleanUp(std::int64_t at) {
    return {{at, 1, {{0x18, 0x00}}}, {at, 1, {{0x19, 0x00}}}, {at, 1, {{0x1d, 0xff}}}};
}

std::vector<Sent> SegmentBlinkCleanUp(std::int64_t at) {
    return {{at, 1, {{0x1d, 0xff}}}, {at, 1, {{0x13, 0x00}}}, {at, 1, {{0x12, 0x00}}}};
}

std::vector<Sent> After(const std::vector<Sent>& sent, std::int64_t ms) {
    std::vector<Sent> out;
    for (const Sent& s : sent) {
        if (s.atMs > ms) {
            out.push_back(s);
        }
    }
    return out;
}

class BlinkDemo : public DemoBench {
  protected:
    // The generator is seeded from the calendar time in seconds: 1 at the start.
    BlinkDemo() { clock.SetWallTime(1); }
};

TEST_F(BlinkDemo, DigitBlinkOnFourDigitsBlinksEachThenRandomPatternsThenCleansUp) {
    const auto& r = randseq::Seed1;
    std::vector<Sent> expected = {
        {0, 1, {{0x1b, 0x08}, {0x1b, 0x18}, {0x1b, 0x23}, {0x1b, 0x35}}},
        {500, 1, {{0x18, 0x01}}},
        {2500, 1, {{0x18, 0x02}}},
        {4500, 1, {{0x18, 0x04}}},
        {6500, 1, {{0x18, 0x08}}},
        {8500, 1, {{0x18, LowByte(r[4])}, {0x19, LowByte(r[5])}}},
        {11500, 1, {{0x18, LowByte(r[6])}, {0x19, LowByte(r[7])}}},
        {14500, 1, {{0x18, LowByte(r[8])}, {0x19, LowByte(r[9])}}},
        {17500, 1, {{0x18, LowByte(r[10])}, {0x19, LowByte(r[11])}}},
    };
    for (const Sent& s : DigitBlinkCleanUp(20500)) {
        expected.push_back(s);
    }
    // 0.5 + 2 x 4 + 12 + 1 seconds later the next cycle draws new digits, seeded anew (22).
    const auto& n = randseq::Seed22;
    expected.push_back({21500,
                        1,
                        {{0x1b, LowByte(n[0] % 10)},
                         {0x1b, LowByte(0x10 + n[1] % 10)},
                         {0x1b, LowByte(0x20 + n[2] % 10)},
                         {0x1b, LowByte(0x30 + n[3] % 10)}}});

    Start(1, DigitBlink, 9, 4);  // the width is the chip's digits; the position plays no part
    RunUntil(21505);
    Stop();
    EXPECT_EQ(SentBefore(21505), expected);  // the stop then cleans up
}

TEST_F(BlinkDemo, DigitBlinkOnSixteenDigitsMovesToTheHighRegisterWithTheLowOneCleared) {
    std::vector<Sent> expected;
    for (int i = 0; i < 16; ++i) {
        const std::int64_t at = 500 + 2000 * i;
        if (i < 8) {
            expected.push_back({at, 1, {{0x18, LowByte(1 << i)}}});
        } else {
            expected.push_back({at, 1, {{0x18, 0x00}}});
            expected.push_back({at, 1, {{0x19, LowByte(1 << (i - 8))}}});
        }
    }
    Start(1, DigitBlink, 0, 16);
    RunUntil(32505);
    Stop();
    const std::vector<Sent> sent = SentTransfers();
    ASSERT_GE(sent.size(), 2u);
    // The 16 random digits went out first, eight a transfer, before the blinking began.
    EXPECT_EQ(sent[0].commands.size(), 8u);
    EXPECT_EQ(sent[1].commands.size(), 8u);
    EXPECT_EQ(After(Before(sent, 32500), 0), expected);
}

TEST_F(BlinkDemo, SegmentBlinkShows1999WithAPointThenBlinksTwoSegmentsThenGoesDark) {
    const std::vector<Sent> firstStep = {
        // The four digits go out with the first segment write.
        {0, 1, {{0x1b, 0x09}, {0x1b, 0x19}, {0x1b, 0x29}, {0x1b, 0x31}, {0x1c, 0x1e}}},
        {0, 1, {{0x1c, 0x17}}},
        {0, 1, {{0x12, 0x80}}},
    };
    std::vector<Sent> expected = firstStep;
    expected.push_back({2000, 1, {{0x13, 0x40}}});
    for (const Sent& s : SegmentBlinkCleanUp(7000)) {
        expected.push_back(s);
    }
    for (Sent s : firstStep) {  // the next cycle, a dark second later
        s.atMs = 8000;
        expected.push_back(s);
    }
    Start(1, SegmentBlink, 5, 2);  // position and width play no part
    RunUntil(8005);
    Stop();
    EXPECT_EQ(SentBefore(8005), expected);  // the stop then cleans up
}

struct CleanUpCase {
    const char* name;
    std::int32_t demo;
    std::int64_t stopAtMs;
    std::int64_t endsAtMs;
    bool cleansUp;  // false: the stop came after the cycle's own clean-up
};

void PrintTo(const CleanUpCase& c, std::ostream* out) {
    *out << c.name;
}

const CleanUpCase kCleanUpCases[] = {
    {"DigitBlinkAfterTheDigits", DigitBlink, 205, 210, true},
    {"DigitBlinkWhileADigitBlinks", DigitBlink, 1005, 1010, true},
    {"DigitBlinkInARandomPattern", DigitBlink, 9005, 9010, true},
    {"DigitBlinkInTheDarkPause", DigitBlink, 20805, 20810, false},
    {"SegmentBlinkWithThePointBlinking", SegmentBlink, 1005, 1010, true},
    {"SegmentBlinkWithBothBlinking", SegmentBlink, 3005, 3010, true},
    {"SegmentBlinkInTheDarkPause", SegmentBlink, 7505, 7510, false},
};

class BlinkStop : public BlinkDemo, public ::testing::WithParamInterface<CleanUpCase> {};

TEST_P(BlinkStop, LeavesNothingBlinkingAndTheDisplayDark) {
    const CleanUpCase& c = GetParam();
    Runner& runner = Start(1, c.demo, 0, 4);
    RunUntil(c.stopAtMs);
    Stop();
    EXPECT_EQ(runner.endedAtMs, c.endsAtMs);
    const std::vector<Sent> sent = SentTransfers();
    const std::vector<Sent> cleanUp =
        c.demo == DigitBlink ? DigitBlinkCleanUp(c.endsAtMs) : SegmentBlinkCleanUp(c.endsAtMs);
    EXPECT_EQ(After(sent, c.stopAtMs), c.cleansUp ? cleanUp : std::vector<Sent>{});
    // Either way the last commands sent are a clean-up.
    ASSERT_GE(sent.size(), 3u);
    const std::vector<Sent> last(sent.end() - 3, sent.end());
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(last[i].commands, cleanUp[i].commands);
    }
}

INSTANTIATE_TEST_SUITE_P(Demos, BlinkStop, ::testing::ValuesIn(kCleanUpCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
