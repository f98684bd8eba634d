// The date and time demonstration: the text it builds, the scroll-in, the refresh once a
// second, and a window that reaches past position 15.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "tests/demos/DemoBench.h"
#include "tests/support/TimeZone.h"

namespace {

// "YYYY-MM-DD HH.MM.SS" as the 17 segment bytes the display shows, most significant first:
// a point belongs to the digit before it.
std::vector<std::uint8_t> Text(const std::string& shown) {
    const std::uint8_t digits[] = {0xc0, 0xf9, 0xa4, 0xb0, 0x99, 0x92, 0x82, 0xf8, 0x80, 0x90};
    std::vector<std::uint8_t> out;
    for (char c : shown) {
        if (c >= '0' && c <= '9') {
            out.push_back(digits[c - '0']);
        } else if (c == '-') {
            out.push_back(0xbf);
        } else if (c == ' ') {
            out.push_back(0xff);
        } else if (c == '.') {
            out.back() &= 0x7f;
        }
    }
    return out;
}

// Text index j up to `last` at position lowest + last - j, within the window.
std::vector<Cmd> Placed(const std::vector<std::uint8_t>& text, int last, int lowest, int width) {
    std::vector<Cmd> out;
    for (int j = 0; j <= last; ++j) {
        if (last - j < width) {
            out.push_back({static_cast<std::uint8_t>(lowest + last - j), text[j]});
        }
    }
    return out;
}

// The commands of one step split into transfers of at most eight.
void Add(std::vector<Sent>& sent, std::int64_t at, const std::vector<Cmd>& commands) {
    for (std::size_t i = 0; i < commands.size(); i += 8) {
        const std::size_t end = std::min(commands.size(), i + 8);
        sent.push_back({at, 1, {commands.begin() + i, commands.begin() + end}});
    }
}

class DateTimeDemo : public DemoBench {
  protected:
    void SetUp() override {
        testsupport::UseUtcTimeZone();  // before any runner starts
    }
};

TEST_F(DateTimeDemo, BuildsTheTextFromTheLocalTime) {
    struct Case {
        std::time_t when;
        const char* shown;
    };
    const Case cases[] = {
        {1773043507, "2026-03-09 08.05.07"},
        {0, "1970-01-01 00.00.00"},
        {1767225599, "2025-12-31 23.59.59"},
    };
    TTests runner(true, bus, 1, DateTime, 0, 6);
    for (const Case& c : cases) {
        TTestsProbe::BuildDateTime(runner, c.when);
        const std::array<std::uint8_t, 33> buffer = TTestsProbe::SegBuf(runner);
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 17), Text(c.shown))
            << c.shown;
    }
}

TEST_F(DateTimeDemo, ScrollsInEvery300MsThenRewritesTheWindowEachSecond) {
    clock.SetWallTime(1773043507);  // 2026-03-09 08:05:07
    const auto at = [](int second) {
        return Text("2026-03-09 08.05." + std::string(second < 10 ? "0" : "") +
                    std::to_string(second));
    };
    std::vector<Sent> expected = {{0, 1, {{0x1d, 0xff}}}};  // everything dark first
    for (int s = 0; s <= 16; ++s) {
        const int ms = 300 * s;
        Add(expected, ms, Placed(at(7 + ms / 1000), s, 0, 6));  // the time current at each step
    }
    Add(expected, 5100, Placed(at(12), 16, 0, 6));  // the second has changed since 4800
    Add(expected, 6000, Placed(at(13), 16, 0, 6));
    Add(expected, 7000, Placed(at(14), 16, 0, 6));

    Start(1, DateTime, 0, 6);
    RunUntil(7005);
    Stop();
    EXPECT_EQ(SentTransfers(), expected);
    // The window of six shows hours.minutes.seconds.
    EXPECT_EQ(expected.back().commands,
              (std::vector<Cmd>{
                  {5, 0xc0}, {4, 0x80 & 0x7f}, {3, 0xc0}, {2, 0x92 & 0x7f}, {1, 0xf9}, {0, 0x99}}));
}

TEST_F(DateTimeDemo, AtNewYearTheWholeTextChangesAtOnce) {
    clock.SetWallTime(1767225594);  // 2025-12-31 23:59:54
    Start(1, DateTime, 0, 16);
    RunUntil(6005);
    Stop();
    std::vector<Sent> expected;
    // Sixteen positions show the text without the year's first digit.
    Add(expected, 5100, Placed(Text("2025-12-31 23.59.59"), 16, 0, 16));
    Add(expected, 6000, Placed(Text("2026-01-01 00.00.00"), 16, 0, 16));
    std::vector<Sent> refreshes;
    for (const Sent& s : SentTransfers()) {
        if (s.atMs >= 5100) {
            refreshes.push_back(s);
        }
    }
    EXPECT_EQ(refreshes, expected);
    ASSERT_EQ(refreshes.size(), 4u);
    EXPECT_EQ(refreshes[2].commands.front(), (Cmd{15, 0xc0}));  // the year's 0, not its 2
}

TEST_F(DateTimeDemo, PositionsPast15AreLeftOut) {
    clock.SetWallTime(1773043507);
    Start(1, DateTime, 4, 16);  // positions 4 to 19 asked for
    RunUntil(5105);
    Stop();
    const std::vector<Sent> sent = SentTransfers();
    for (const Sent& s : sent) {
        for (const Cmd& c : s.commands) {
            EXPECT_TRUE(c.address <= 0x0f || c == (Cmd{0x1d, 0xff})) << s;
        }
    }
    // The refresh rewrites positions 15 down to 4 only.
    std::vector<Sent> expected;
    Add(expected, 5100, Placed(Text("2026-03-09 08.05.12"), 16, 4, 12));
    EXPECT_EQ(Before(sent, 5101).size() >= 2 ? std::vector<Sent>(sent.end() - 2, sent.end())
                                             : std::vector<Sent>{},
              expected);
}

}  // namespace
