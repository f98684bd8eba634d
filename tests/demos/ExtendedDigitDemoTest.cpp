// The extended-digit demonstration: ten mapping settings alone, then each with a six-digit
// random number sent together with it, a second apart.
#include <gtest/gtest.h>

#include <vector>

#include "tests/demos/DemoBench.h"
#include "tests/demos/RandSequence.h"

namespace {

const std::uint8_t kMapSteps[] = {0x20, 0x39, 0x14, 0x18, 0x09, 0x0a, 0x02, 0xf8, 0x00, 0x08};

// Six decimal positions from 0, leading zeros shown.
std::vector<Cmd> SixDigits(int value) {
    std::vector<Cmd> out;
    for (int position = 0; position < 6; ++position) {
        out.push_back({0x1b, static_cast<std::uint8_t>(position * 16 + value % 10)});
        value /= 10;
    }
    return out;
}

TEST_F(DemoBench, ExtendedDigitsShowsEachSettingAloneThenWithANumber) {
    std::vector<Sent> expected;
    for (int k = 0; k < 10; ++k) {
        expected.push_back({1000 * k, 2, {{0x20, kMapSteps[k]}}});
    }
    for (int k = 0; k < 10; ++k) {
        // The runner's own generator, never seeded by this demonstration.
        const int value = (randseq::Seed1[2 * k] % 1000) * 1000 + randseq::Seed1[2 * k + 1] % 1000;
        Sent step{10000 + 1000 * k, 2, {{0x20, kMapSteps[k]}}};  // the setting first
        for (const Cmd& digit : SixDigits(value)) {
            step.commands.push_back(digit);
        }
        expected.push_back(step);
    }
    expected.push_back({21000, 2, {{0x20, 0x20}}});  // the next cycle, after a second's pause

    Start(2, ExtendedDigits, 7, 3);  // position and width play no part
    RunUntil(21005);
    Stop();
    const std::vector<Sent> sent = SentTransfers();
    EXPECT_EQ(sent, expected);
    // 51627 (third pair) still fills six positions: a zero at position 5.
    ASSERT_GE(sent.size(), 13u);
    EXPECT_EQ(sent[12].commands.back(), (Cmd{0x1b, 0x50}));
}

TEST_F(DemoBench, TwoRunnersDrawTheirNumbersEachFromTheirOwnSequence) {
    Start(1, ExtendedDigits, 0, 0);
    Start(2, ExtendedDigits, 0, 0);
    RunUntil(12005);
    Stop();
    for (std::uint32_t cs : {1u, 2u}) {
        std::vector<Sent> withNumbers;
        for (const Sent& s : SentTransfers()) {
            if (s.cs == cs && s.commands.size() == 7) {
                withNumbers.push_back(s);
            }
        }
        ASSERT_EQ(withNumbers.size(), 3u) << "port " << cs;
        for (std::size_t k = 0; k < withNumbers.size(); ++k) {
            const int value =
                (randseq::Seed1[2 * k] % 1000) * 1000 + randseq::Seed1[2 * k + 1] % 1000;
            const std::vector<Cmd> digits(withNumbers[k].commands.begin() + 1,
                                          withNumbers[k].commands.end());
            EXPECT_EQ(digits, SixDigits(value)) << "port " << cs << ", number " << k;
        }
    }
}

}  // namespace
