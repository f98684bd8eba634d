// Known, assumed and unknown: what the expected display calls known must hold for any chip
// that does what the chip tables define, whatever it chooses where they leave it the choice.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "expected/ExpectedChip.h"
#include "tests/expected/OtherChoicesChip.h"

namespace {

using expected::ExpectedChip;
using expected::ExpectedSnapshot;

constexpr int Vt4412 = 2;  // 16 digits

// Every blink register written 0: nothing blinks, and the commands say so.
const std::vector<std::uint8_t> Steady = {0x18, 0x00, 0x19, 0x00, 0x10, 0x00, 0x11,
                                          0x00, 0x12, 0x00, 0x13, 0x00, 0x14, 0x00,
                                          0x15, 0x00, 0x16, 0x00, 0x17, 0x00};

std::vector<std::uint8_t> Then(std::vector<std::uint8_t> first,
                               const std::vector<std::uint8_t>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

struct KnowledgeCase {
    const char* name;
    std::vector<std::uint8_t> commands;  // address, data, address, data, ...
    std::uint8_t knownAtPosition0;       // the segments of position 0 the commands tell
};

void PrintTo(const KnowledgeCase& c, std::ostream* os) {
    *os << c.name;
}

class KnowledgeTable : public ::testing::TestWithParam<KnowledgeCase> {};

TEST_P(KnowledgeTable, WhatIsKnownIsWhatAChipMakingOtherChoicesShowsToo) {
    const KnowledgeCase& c = GetParam();
    ExpectedChip expected(Vt4412);
    expected.Forget();
    testsupport::OtherChoicesChip other(16);
    for (std::size_t at = 0; at + 1 < c.commands.size(); at += 2) {
        expected.Execute(c.commands[at], c.commands[at + 1]);
        other.Execute(c.commands[at], c.commands[at + 1]);
    }
    for (std::int64_t nowUs = 0; nowUs < 1'200'000; nowUs += 130'000) {
        const ExpectedSnapshot s = expected.Snapshot(nowUs);
        for (int p = 0; p < s.chip.digitCount; ++p) {
            const auto at = static_cast<std::size_t>(p);
            EXPECT_EQ(s.assumedShown[at] & s.unknownShown[at], 0) << "position " << p;
            const auto known =
                static_cast<std::uint8_t>(~(s.unknownShown[at] | s.assumedShown[at]));
            EXPECT_EQ(s.chip.shown[at] & known, other.Shown(p, nowUs) & known)
                << "position " << p << " at " << nowUs << " us";
        }
        for (int a = chip::PositionCount; a < chip::RegisterSpace; ++a) {
            if (s.known[static_cast<std::size_t>(a)]) {
                EXPECT_EQ(s.chip.registers[static_cast<std::size_t>(a)],
                          other.Register(static_cast<std::uint8_t>(a)))
                    << "register " << a;
            }
        }
    }
    const ExpectedSnapshot s = expected.Snapshot(0);
    EXPECT_EQ(static_cast<std::uint8_t>(~(s.unknownShown[0] | s.assumedShown[0])),
              c.knownAtPosition0);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, KnowledgeTable,
    ::testing::Values(
        // The tables give the decimal shapes; the point after a decode write is the chip's,
        // and so is whether a lit segment blinks until the blink registers say.
        KnowledgeCase{"decimal_digit", Then(Steady, {0x1b, 0x07}), 0x7f},
        KnowledgeCase{"decimal_digit_blink_never_written", {0x1b, 0x07}, 0x78},
        KnowledgeCase{"letter", Then(Steady, {0x1b, 0x0a}), 0x00},
        KnowledgeCase{"one_segment", Then(Steady, {0x1c, 0x07}), 0x80},
        KnowledgeCase{"group", Then(Steady, {0x1d, 0x00}), 0xff},
        KnowledgeCase{"group_dark_blink_never_written", {0x1d, 0xff}, 0xff},
        KnowledgeCase{"group_lit_blink_never_written", {0x1d, 0x00}, 0x00},
        KnowledgeCase{"blinking_position", Then(Steady, {0x18, 0x01, 0x1d, 0x00}), 0x00},
        KnowledgeCase{"blinking_segment", Then(Steady, {0x10, 0x01, 0x1d, 0x00}), 0xfe},
        // 0x1e and 0x20 mean what the chip makes of them.
        KnowledgeCase{"extended_decode_after_a_digit", Then(Steady, {0x1d, 0x00, 0x1e, 0x01}),
                      0x00},
        KnowledgeCase{"decode_after_extended_decode", Then(Steady, {0x1e, 0x00, 0x1b, 0x07}), 0x00},
        KnowledgeCase{"mapping_over_alike_digits", Then(Steady, {0x1d, 0x00, 0x20, 0x01}), 0xff},
        KnowledgeCase{"mapping_over_different_digits",
                      Then(Steady, {0x1d, 0x00, 0x00, 0xff, 0x20, 0x01}), 0x00},
        // Commands the tables do not define may do anything; FF FF reads the keys.
        KnowledgeCase{"undefined_1f", Then(Steady, {0x1d, 0x00, 0x1f, 0x00}), 0x00},
        KnowledgeCase{"undefined_21", Then(Steady, {0x1d, 0x00, 0x21, 0x00}), 0x00},
        KnowledgeCase{"ff_with_other_data", Then(Steady, {0x1d, 0x00, 0xff, 0x00}), 0x00},
        KnowledgeCase{"key_read", Then(Steady, {0x1d, 0x00, 0xff, 0xff}), 0xff},
        KnowledgeCase{"written_again_after_undefined",
                      Then(Steady, {0x1f, 0x00, 0x10, 0x00, 0x18, 0x00, 0x00, 0x00}), 0xff}),
    [](const ::testing::TestParamInfo<KnowledgeCase>& info) { return info.param.name; });

TEST(Knowledge, RegistersWrittenAreKnownUntilAnUndefinedCommandMakesThemAssumed) {
    ExpectedChip expected(Vt4412);
    expected.Forget();
    expected.Execute(0x1a, 0x02);
    expected.Execute(0x1b, 0x07);
    ExpectedSnapshot s = expected.Snapshot(0);
    EXPECT_TRUE(s.known[0x1a]);
    EXPECT_FALSE(s.known[0x00]);  // its point is the chip's
    EXPECT_TRUE(s.assumed[0x00]);
    EXPECT_FALSE(s.known[0x01] || s.assumed[0x01]);
    EXPECT_FALSE(s.undefinedCommand);

    expected.Execute(0x1f, 0x00);
    s = expected.Snapshot(0);
    EXPECT_FALSE(s.known[0x1a]);
    EXPECT_TRUE(s.assumed[0x1a]);
    EXPECT_TRUE(s.undefinedCommand);
    // A failed transfer may have done anything too.
    expected.Forget();
    expected.Execute(0x1a, 0x02);
    expected.Lose(0x30, 0x00);
    EXPECT_TRUE(expected.Snapshot(0).assumed[0x1a]);
}

}  // namespace
