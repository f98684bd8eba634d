// The group-write and segment-addressing demonstrations: every command its own transfer,
// paced as the demonstration steps are, and the segment window kept on the display.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/demos/DemoBench.h"

namespace {

// The expected run: one command a transfer, each at a time in ms.
class Expected {
  public:
    explicit Expected(std::uint32_t cs) : cs_(cs) {}
    // One write, then `sleepMs` before the next.
    void Write(std::uint8_t address, std::uint8_t data, std::int64_t sleepMs) {
        sent_.push_back({now_, cs_, {{address, data}}});
        now_ += sleepMs;
    }
    void Wait(std::int64_t ms) { now_ += ms; }
    std::int64_t Now() const { return now_; }
    const std::vector<Sent>& List() const { return sent_; }

  private:
    std::uint32_t cs_;
    std::int64_t now_ = 0;
    std::vector<Sent> sent_;
};

TEST_F(DemoBench, GroupWriteChasesHoldsAndStepsThroughTheSymbols) {
    const std::uint8_t chase[] = {0xfc, 0xf9, 0xf3, 0xe7, 0xcf, 0xde};
    const std::uint8_t symbols[] = {0xc0, 0xf9, 0xa4, 0xb0, 0x99, 0x92, 0x82, 0xf8, 0x80, 0x90,
                                    0x89, 0xc7, 0x8c, 0xf7, 0xbf, 0xfe, 0xbf, 0xf7, 0x7f};
    Expected e(2);
    for (int round = 0; round < 8; ++round) {
        for (int k = 0; k < 6; ++k) {
            e.Write(0x1d, chase[k], 50);
        }
    }
    e.Write(0x1d, 0xfe, 1000);
    for (int round = 0; round < 8; ++round) {
        for (int k = 5; k >= 0; --k) {
            e.Write(0x1d, chase[k], 50);
        }
    }
    e.Write(0x1d, 0xff, 1000);
    for (std::uint8_t s : symbols) {
        e.Write(0x1d, s, 300);
    }
    e.Wait(1000);
    ASSERT_EQ(e.Now(), 13500);  // about 13.5 s a cycle
    e.Write(0x1d, 0xfc, 50);    // the next cycle

    Start(2, GroupWrite, 3, 5);  // position and width play no part
    RunUntil(13505);
    Stop();
    EXPECT_EQ(SentTransfers(), e.List());
}

// One outline pass over positions lo..top: b, c of lo; d up; e, f of top; a down.
void Outline(Expected& e, int lo, int top, bool dark) {
    const auto write = [&](int position, int segment) {
        const auto data = static_cast<std::uint8_t>(position * 8 + segment);
        e.Write(0x1c, dark ? (data | 0x80) : data, 10);
    };
    write(lo, 1);
    write(lo, 2);
    for (int p = lo; p <= top; ++p) {
        write(p, 3);
    }
    write(top, 4);
    write(top, 5);
    for (int p = top; p >= lo; --p) {
        write(p, 0);
    }
}

struct SegmentCase {
    const char* name;
    std::int32_t lowest;
    std::int32_t width;
    int pointsUpTo;  // decimal points of lowest..pointsUpTo - 1
    int outlineTop;
};

void PrintTo(const SegmentCase& c, std::ostream* out) {
    *out << c.name;
}

// A window reaching past position 15 is cut there: no data byte carries into the dark bit
// or wraps onto position 0.
const SegmentCase kSegmentCases[] = {
    {"FourDigits", 0, 4, 4, 3},
    {"LowestAboveWidthDrawsOnlyTheOutline", 5, 3, 0, 7},
    {"OutlineCutAtPosition15", 13, 5, 0, 15},
    {"PointsAndOutlineCutAtPosition15", 0, 18, 16, 15},
};

class SegmentAddressDemo : public DemoBench, public ::testing::WithParamInterface<SegmentCase> {};

TEST_P(SegmentAddressDemo, LightsPointsThenDrawsAndRemovesTheOutlineThreeTimes) {
    const SegmentCase& c = GetParam();
    Expected e(1);
    e.Write(0x1d, 0xff, 0);
    for (int p = c.lowest; p < c.pointsUpTo; ++p) {
        e.Write(0x1c, static_cast<std::uint8_t>(p * 8 + 7), 200);
    }
    for (int p = c.pointsUpTo - 1; p >= c.lowest; --p) {
        e.Write(0x1c, static_cast<std::uint8_t>((p * 8 + 7) | 0x80), 200);
    }
    for (int round = 0; round < 3; ++round) {
        Outline(e, c.lowest, c.outlineTop, false);
        Outline(e, c.lowest, c.outlineTop, true);
    }
    e.Wait(1000);
    const std::int64_t nextCycle = e.Now();

    Start(1, SegmentAddress, c.lowest, c.width);
    RunUntil(nextCycle + 5);
    Stop();
    const std::vector<Sent> sent = SentTransfers();
    EXPECT_EQ(Before(sent, nextCycle), e.List());
    // The next cycle darkens everything again first.
    ASSERT_GT(sent.size(), e.List().size());
    EXPECT_EQ(sent[e.List().size()], (Sent{nextCycle, 1, {{0x1d, 0xff}}}));
}

INSTANTIATE_TEST_SUITE_P(Windows, SegmentAddressDemo, ::testing::ValuesIn(kSegmentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DemoBench, SegmentAddressFourDigitsTakesTheTimesItShows) {
    // Points on at 0, 200, 400, 600; off from 800; the outline from 1600 in 10 ms steps.
    Start(1, SegmentAddress, 0, 4);
    RunUntil(1625);
    Stop();
    const std::vector<Sent> expected = {
        {0, 1, {{0x1d, 0xff}}},    {0, 1, {{0x1c, 0x07}}},    {200, 1, {{0x1c, 0x0f}}},
        {400, 1, {{0x1c, 0x17}}},  {600, 1, {{0x1c, 0x1f}}},  {800, 1, {{0x1c, 0x9f}}},
        {1000, 1, {{0x1c, 0x97}}}, {1200, 1, {{0x1c, 0x8f}}}, {1400, 1, {{0x1c, 0x87}}},
        {1600, 1, {{0x1c, 0x01}}}, {1610, 1, {{0x1c, 0x02}}}, {1620, 1, {{0x1c, 0x03}}},
    };
    EXPECT_EQ(SentTransfers(), expected);
}

}  // namespace
