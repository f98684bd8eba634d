// The counting demonstrations: one value a transfer every 10 ms, the last value of a pass
// held for a second, the count bound, and windows at the top of the display.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/demos/DemoBench.h"

namespace {

// One sampled transfer of a run. The timing loop checks the time and chip select of each transfer,
// while the commands are compared only for the samples listed here.
struct Shown {
    std::size_t transfer;  // number of the transfer within the run
    std::vector<Cmd> commands;
};

struct CountCase {
    const char* name;
    std::int32_t cs;
    std::int32_t demo;
    std::int32_t lowest;
    std::int32_t width;
    // Also the index of the second pass's first transfer, so `checks` may name transfers 0 to
    // `bound` inclusive; a larger number would read past the end of the recorded list.
    std::int64_t bound;  // values a pass
    std::vector<Shown> checks;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `CountCase`. It makes failure messages show the case name.
void PrintTo(const CountCase& c, std::ostream* out) {
    *out << c.name;
}

// In a digit command the high half of the data byte is the position and the low half the digit.
// Value 40 from position 0 gives 0x00 (digit 0 at 0) and 0x14 (digit 4 at 1), then {0x02, 0xff}
// blanks position 2. With the window at 14 only positions 14 and 15 exist, so 100 shows as 00, yet
// the pass still runs through all 1000 values.
const CountCase kCountCases[] = {
    {"DecimalBlanksLeadingZeros",
     1,
     DecCount,
     0,
     3,
     1000,
     {{0, {{0x1b, 0x00}, {0x01, 0xff}, {0x02, 0xff}}},
      {7, {{0x1b, 0x07}, {0x01, 0xff}, {0x02, 0xff}}},
      {40, {{0x1b, 0x00}, {0x1b, 0x14}, {0x02, 0xff}}},
      {999, {{0x1b, 0x09}, {0x1b, 0x19}, {0x1b, 0x29}}},
      {1000, {{0x1b, 0x00}, {0x01, 0xff}, {0x02, 0xff}}}}},
    {"DecimalKeepsLeadingZeros",
     2,
     DecCountZeros,
     2,
     3,
     1000,
     {{0, {{0x1b, 0x20}, {0x1b, 0x30}, {0x1b, 0x40}}},
      {58, {{0x1b, 0x28}, {0x1b, 0x35}, {0x1b, 0x40}}},
      {999, {{0x1b, 0x29}, {0x1b, 0x39}, {0x1b, 0x49}}},
      {1000, {{0x1b, 0x20}, {0x1b, 0x30}, {0x1b, 0x40}}}}},
    {"Hexadecimal",
     1,
     HexCount,
     1,
     2,
     256,
     {{0, {{0x1b, 0x10}, {0x1b, 0x20}}},
      {0xab, {{0x1b, 0x1b}, {0x1b, 0x2a}}},
      {255, {{0x1b, 0x1f}, {0x1b, 0x2f}}},
      {256, {{0x1b, 0x10}, {0x1b, 0x20}}}}},
    {"WindowPastPosition15ShowsTwoDigitsOfThreeDigitCount",
     1,
     DecCount,
     14,
     3,
     1000,
     {{0, {{0x1b, 0xe0}, {0x0f, 0xff}}},
      {100, {{0x1b, 0xe0}, {0x1b, 0xf0}}},
      {999, {{0x1b, 0xe9}, {0x1b, 0xf9}}},
      {1000, {{0x1b, 0xe0}, {0x0f, 0xff}}}}},
};

class CountingDemo : public DemoBench, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountingDemo, ShowsAValueEvery10MsAndHoldsTheLastForASecond) {
    const CountCase& c = GetParam();
    Start(c.cs, c.demo, c.lowest, c.width);
    // The second pass begins 1000 ms after the last value's 10 ms.
    const std::int64_t secondPassAt = 10 * c.bound + 1000;
    // Five ms past the restart lets exactly one transfer of the second pass out, since its next
    // value is due 10 ms after the first.
    RunUntil(secondPassAt + 5);
    Stop();

    const std::vector<Sent> sent = SentTransfers();
    // Fatal on a mismatch, because the loops below index `sent` by transfer number.
    ASSERT_EQ(sent.size(), static_cast<std::size_t>(c.bound + 1));
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // With a bound of 1000, transfer 999 goes out at 9990 ms and transfer 1000 at 11000 ms: 10
        // ms for the last value, then the pause.
        const std::int64_t at = static_cast<std::int64_t>(i) < c.bound
                                    ? 10 * static_cast<std::int64_t>(i)
                                    : secondPassAt;
        ASSERT_EQ(sent[i].atMs, at) << "transfer " << i;
        ASSERT_EQ(sent[i].cs, static_cast<std::uint32_t>(c.cs));
    }
    for (const Shown& shown : c.checks) {
        EXPECT_EQ(sent[shown.transfer].commands, shown.commands) << "transfer " << shown.transfer;
    }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Demos, CountingDemo, ::testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct EmptyCase {
    const char* name;
    std::int32_t demo;
    std::int32_t width;
};

void PrintTo(const EmptyCase& c, std::ostream* out) {
    *out << c.name;
}

class CountingWithoutDigits : public DemoBench, public ::testing::WithParamInterface<EmptyCase> {};

// Width 0 counts the single value 0, which shows nothing; a negative width counts nothing.
// Either way the demonstration only pauses, cycle after cycle, until it is stopped.
TEST_P(CountingWithoutDigits, SendsNothingAndStillStops) {
    Runner& runner = Start(1, GetParam().demo, 0, GetParam().width);
    RunUntil(5005);
    EXPECT_FALSE(runner.ended);
    Stop();
    EXPECT_TRUE(bridge.Records().empty());
    // The stop request comes at 5005 ms, so this allows the pause 10 ms to notice it.
    EXPECT_LE(runner.endedAtMs, 5015);
}

INSTANTIATE_TEST_SUITE_P(Demos, CountingWithoutDigits,
                         ::testing::Values(EmptyCase{"DecimalWidth0", DecCount, 0},
                                           EmptyCase{"HexWidth0", HexCount, 0},
                                           EmptyCase{"DecimalNegativeWidth", DecCountZeros, -1},
                                           EmptyCase{"HexNegativeWidth", HexCount, -3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
