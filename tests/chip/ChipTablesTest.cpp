/*
 * Checks that the chip's register texts, model tables and reply word agree with the addresses,
 * digit counts and byte order spelled out here.
 */
#include <gtest/gtest.h>

#include <string>

#include "chip/ChipTables.h"

namespace {

TEST(ChipTables, RegisterEntriesMapToTheAddressTheirTextBeginsWith) {
    for (int i = 0; i < 32; ++i) {
        const std::string text(chip::RegisterNames[i]);
        // A text starts like "0x1b", so substr skips the "0x" and base 16 reads "1b" as 27.
        const int fromText = std::stoi(text.substr(2, 2), nullptr, 16);
        EXPECT_EQ(chip::RegisterAddress(i), fromText) << text;
    }
    EXPECT_EQ(chip::RegisterAddress(30), 0x1e);
    EXPECT_EQ(chip::RegisterAddress(31), 0x20);
}

TEST(ChipTables, ModelsWithoutChipSelectAreTheSixDigitVT4411AndTheVT4414) {
    EXPECT_EQ(chip::ModelDigits, (std::array<int, 5>{5, 6, 16, 9, 4}));
    EXPECT_EQ(chip::ModelHasChipSelect, (std::array<bool, 5>{true, false, true, true, false}));
}

TEST(ChipTables, ReplyWordTakesTheAddressBytesReplyAsTheLowHalf) {
    EXPECT_EQ(chip::ReplyWord(0xFE, 0xFF), 0xFFFE);
    EXPECT_EQ(chip::ReplyWord(0xFF, 0xFE), 0xFEFF);
}

}  // namespace
