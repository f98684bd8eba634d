/*
 * Clocks address and data byte pairs into a simulated display chip and checks the registers,
 * picture, key replies and change counters that result. Send frames each command as its own
 * transaction; the reply, framing and picture tests make the transaction calls themselves, to see
 * the reply bytes or to put several commands, or half of one, between begin and end. Registers
 * hold what was written, while a snapshot works out what is visible at a given time in
 * microseconds, after model, digit mapping and blinking.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "chip/SimulatedChip.h"

using chip::ChipSnapshot;
using chip::SimulatedChip;

namespace {

using Commands = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

// Clocks each command in as its own two-byte transaction, as the bridge does.
void Send(SimulatedChip& chip, const Commands& commands) {
    for (const auto& [address, data] : commands) {
        chip.BeginTransaction();
        chip.Exchange(address);
        chip.Exchange(data);
        chip.EndTransaction();
    }
}

struct DigitCase {
    const char* name;
    Commands commands;
    int position;
    std::uint8_t segments;  // 0 bit = lit
};

void PrintTo(const DigitCase& c, std::ostream* out) {
    *out << c.name;
}

class ChipDigitTest : public ::testing::TestWithParam<DigitCase> {};

TEST_P(ChipDigitTest, CommandsSetTheDigitsSegments) {
    SimulatedChip chip(2);  // 16 digits
    Send(chip, GetParam().commands);
    EXPECT_EQ(chip.Register(static_cast<std::uint8_t>(GetParam().position)), GetParam().segments);
    EXPECT_EQ(chip.Snapshot(0).shown[static_cast<std::size_t>(GetParam().position)],
              GetParam().segments);
}

// For 0x1b the high half of the data is the position and the low half the symbol: 0x3a is A at
// position 3. For 0x1c a set bit 7 darkens, bits 6 to 3 are the position and bits 2 to 0 the
// segment, a being 0: 0x1f is position 3, segment 7, so a dark 0xff becomes 0x7f.
INSTANTIATE_TEST_SUITE_P(
    Registers, ChipDigitTest,
    ::testing::Values(
        DigitCase{"PowerUpIsDark", {}, 7, 0xff},
        DigitCase{"DecodeShowsAAtPosition3", {{0x1b, 0x3a}}, 3, 0x88},
        DigitCase{"DecodeShowsSevenAtPosition2", {{0x1b, 0x27}}, 2, 0xf8},
        DigitCase{"DecodeShowsZero", {{0x1b, 0x10}}, 1, 0xc0},
        DigitCase{"DecodeShowsLowerB", {{0x1b, 0xfb}}, 15, 0x83},
        DigitCase{"DecodeShowsC", {{0x1b, 0x0c}}, 0, 0xc6},
        DigitCase{"DecodeShowsLowerD", {{0x1b, 0x0d}}, 0, 0xa1},
        DigitCase{"DecodeShowsE", {{0x1b, 0x0e}}, 0, 0x86},
        DigitCase{"DecodeShowsF", {{0x1b, 0x0f}}, 0, 0x8e},
        DigitCase{"DecodeReplacesTheDecimalPoint", {{0x1c, 0x1f}, {0x1b, 0x38}}, 3, 0x80},
        DigitCase{"ExtendedDecodeShowsH", {{0x1e, 0x01}, {0x1b, 0x0a}}, 0, 0x89},
        DigitCase{"ExtendedDecodeShowsMinus", {{0x1e, 0x01}, {0x1b, 0x0e}}, 0, 0xbf},
        DigitCase{"SegmentAddressLightsDecimalPointOfPosition3", {{0x1c, 0x1f}}, 3, 0x7f},
        DigitCase{"SegmentAddressDarkensIt", {{0x1c, 0x1f}, {0x1c, 0x9f}}, 3, 0xff},
        DigitCase{"SegmentAddressZeroLightsSegmentAOfPosition0", {{0x1c, 0x00}}, 0, 0xfe},
        DigitCase{"SegmentAddressKeepsTheOtherSegments", {{0x1b, 0x21}, {0x1c, 0x96}}, 2, 0xf9},
        DigitCase{"SegmentAddressReachesPosition15", {{0x1c, 0x7e}}, 15, 0xbf},
        DigitCase{"GroupDarkensAll", {{0x1b, 0x58}, {0x1d, 0xff}}, 5, 0xff},
        DigitCase{"GroupWritesEveryPosition", {{0x1d, 0xc0}}, 11, 0xc0},
        DigitCase{"DigitRegisterTakesTheSegmentByte", {{0x05, 0x92}}, 5, 0x92},
        DigitCase{"ReadCommandChangesNothing", {{0x1b, 0x08}, {0xff, 0xff}}, 0, 0x80},
        DigitCase{"AddressOutsideTheMapChangesNothing", {{0x1b, 0x08}, {0x1f, 0x00}}, 0, 0x80}),
    [](const auto& info) { return std::string(info.param.name); });

struct BlinkCase {
    const char* name;
    Commands commands;
    std::int64_t atMs;
    int position;
    std::uint8_t shown;
    // The lit segments that take part in blinking, with 1 = blinks, the opposite sense to shown.
    // The value is the same in both halves of the period.
    std::uint8_t blinking;
};

void PrintTo(const BlinkCase& c, std::ostream* out) {
    *out << c.name;
}

class ChipBlinkTest : public ::testing::TestWithParam<BlinkCase> {};

TEST_P(ChipBlinkTest, BlinkingSegmentsGoDarkInTheSecondHalfOfThePeriod) {
    SimulatedChip chip(2);
    Send(chip, GetParam().commands);
    const ChipSnapshot s = chip.Snapshot(GetParam().atMs * 1000);
    const auto at = static_cast<std::size_t>(GetParam().position);
    EXPECT_EQ(s.shown[at], GetParam().shown);
    EXPECT_EQ(s.blinking[at], GetParam().blinking);
}

// Position 2 shows 1 with its decimal point (0x79); position 9 shows 8 (0x80).
const Commands Picture = {{0x1b, 0x21}, {0x1c, 0x17}, {0x1b, 0x98}};

Commands With(Commands extra) {
    Commands all = Picture;
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
}

// Position 2 holds 0x79, so its lit segments are 0x86. Mask 0xc0 in register 0x12 meets them only
// in 0x80, and in the dark half 0x79 becomes 0xf9. Digit blinking takes the whole 0x86 and leaves
// 0xff. Register 0x19 starts at position 8, so its bit 1 is position 9.
INSTANTIATE_TEST_SUITE_P(
    Registers, ChipBlinkTest,
    ::testing::Values(
        BlinkCase{"NoBlinkStaysLit", Picture, 700, 2, 0x79, 0x00},
        BlinkCase{"SegmentMaskLitHalf", With({{0x12, 0x80}}), 100, 2, 0x79, 0x80},
        BlinkCase{"SegmentMaskDarkHalf", With({{0x12, 0x80}}), 700, 2, 0xf9, 0x80},
        BlinkCase{"SegmentMaskIgnoresDarkSegments", With({{0x12, 0xc0}}), 700, 2, 0xf9, 0x80},
        BlinkCase{"SegmentMaskZeroStops", With({{0x12, 0x80}, {0x12, 0x00}}), 700, 2, 0x79, 0},
        BlinkCase{"DigitBlinkLowDarkensTheDigit", With({{0x18, 0x04}}), 700, 2, 0xff, 0x86},
        BlinkCase{"DigitBlinkHighReachesPosition9", With({{0x19, 0x02}}), 700, 9, 0xff, 0x7f},
        BlinkCase{"DigitBlinkHighLeavesPosition2", With({{0x19, 0x02}}), 700, 2, 0x79, 0x00},
        BlinkCase{"FasterSpeedIsDarkAt300Ms", With({{0x18, 0x04}, {0x1a, 0x01}}), 300, 2, 0xff,
                  0x86},
        BlinkCase{"FasterSpeedIsLitAgainAt550Ms", With({{0x18, 0x04}, {0x1a, 0x01}}), 550, 2, 0x79,
                  0x86},
        BlinkCase{"SlowestSpeedIsStillLitAt700Ms", With({{0x18, 0x04}, {0x1a, 0x03}}), 700, 2, 0x79,
                  0x86}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChipReplyTest, KeyWordLowByteComesDuringTheAddressAndHighByteDuringTheData) {
    SimulatedChip chip;
    chip.SetKey(5, true);   // bit 13
    chip.SetKey(10, true);  // bit 2
    chip.BeginTransaction();
    // Key 10 clears bit 2 of the low byte, giving 0xfb, and key 5 clears bit 5 of the high byte,
    // giving 0xdf. Two 0xff bytes are the read command, so asking for the keys changes no
    // register.
    EXPECT_EQ(chip.Exchange(0xff), 0xfb);
    EXPECT_EQ(chip.Exchange(0xff), 0xdf);
    chip.EndTransaction();
}

TEST(ChipReplyTest, KeyKIsBitKPlus8Mod16AndZeroMeansPressed) {
    for (int k = 0; k < chip::KeyCount; ++k) {
        SimulatedChip chip;
        chip.SetKey(k, true);
        // Key 0 lands on bit 8, and key 8 wraps round to bit 0, giving 0xfffe. The cast drops the
        // ones that ~ sets above bit 15.
        EXPECT_EQ(chip.KeyWord(), static_cast<std::uint16_t>(~(1u << ((k + 8) % 16)))) << k;
        chip.SetKey(k, false);
        EXPECT_EQ(chip.KeyWord(), 0xffff) << k;
    }
}

// The line signals that something changed, not that a key is down: with keys 3 and 7 both held it
// is high again. A reader has to watch for edges and take the keys from the word.
TEST(ChipReplyTest, EveryKeyChangeTogglesTheKeyLine) {
    SimulatedChip chip;
    EXPECT_TRUE(chip.KeyLine());
    chip.SetKey(3, true);
    EXPECT_FALSE(chip.KeyLine());
    chip.SetKey(3, true);  // no change, no toggle
    EXPECT_FALSE(chip.KeyLine());
    chip.SetKey(7, true);
    EXPECT_TRUE(chip.KeyLine());
    chip.SetKey(3, false);
    EXPECT_FALSE(chip.KeyLine());
}

// Were 0x05 kept, the next byte 0x1b would be taken as its data, register 5 would no longer read
// 0xff, and the pairs after it would be out of step.
TEST(ChipFramingTest, ALoneAddressByteIsDroppedAtTheEndOfATransaction) {
    SimulatedChip chip;
    chip.BeginTransaction();
    chip.Exchange(0x05);
    chip.EndTransaction();
    Send(chip, {{0x1b, 0x18}});
    EXPECT_EQ(chip.Register(0x05), 0xff);
    EXPECT_EQ(chip.Register(0x01), 0x80);
}

TEST(ChipFramingTest, SeveralCommandsInOneTransactionAllTakeEffect) {
    SimulatedChip chip;
    chip.BeginTransaction();
    for (std::uint8_t byte : {0x1b, 0x01, 0x1b, 0x12, 0x1c, 0x27}) {
        chip.Exchange(byte);
    }
    chip.EndTransaction();
    EXPECT_EQ(chip.Register(0), 0xf9);
    EXPECT_EQ(chip.Register(1), 0xa4);
    EXPECT_EQ(chip.Register(4), 0x7f);
}

TEST(ChipModelTest, PositionsTheModelLacksAreStoredButShownAbsent) {
    SimulatedChip chip(4);  // VT4414, four digits, no chip select
    EXPECT_EQ(chip.DigitCount(), 4);
    EXPECT_FALSE(chip.HasChipSelect());
    Send(chip, {{0x1b, 0x68}, {0x1b, 0x38}});
    ChipSnapshot s = chip.Snapshot(0);
    EXPECT_EQ(s.shown[3], 0x80);
    EXPECT_EQ(s.shown[6], 0xff);
    EXPECT_EQ(s.registers[6], 0x80);

    // Position 6 was written while the model had four digits. Its register kept the byte, so
    // changing the model is enough to show it.
    chip.SetModel(2);  // VT4412 shows all sixteen
    s = chip.Snapshot(0);
    EXPECT_EQ(s.digitCount, 16);
    EXPECT_TRUE(s.hasChipSelect);
    EXPECT_EQ(s.shown[6], 0x80);
}

TEST(ChipModelTest, ExtendedMappingRotatesThePictureWithinTheModelsDigits) {
    SimulatedChip chip(0);  // five digits
    // Register 0 shows 1 (0xf9) and register 4 shows 2 (0xa4), blinking through bit 4 of 0x18.
    // With the shift of one, register 4 goes to (4 + 1) % 5 = 0 and takes its blinking along: the
    // lit segments of 0xa4 are 0x5b.
    Send(chip, {{0x1b, 0x01}, {0x1b, 0x42}, {0x18, 0x10}, {0x20, 0x31}});
    const ChipSnapshot s = chip.Snapshot(700 * 1000);  // dark half of the blink
    EXPECT_EQ(s.registers[0x20], 0x31);
    EXPECT_EQ(s.shown[1], 0xf9);  // register 0 moved up one
    EXPECT_EQ(s.shown[0], 0xff);  // register 4 (digit 2, blinking) wrapped round to position 0
    EXPECT_EQ(s.blinking[0], 0x5b);
}

TEST(ChipModelTest, PowerUpDarkensTheDigitsButKeepsModelAndHeldKeys) {
    SimulatedChip chip(3);
    Send(chip, {{0x1b, 0x08}, {0x18, 0x01}});
    chip.SetKey(0, true);
    const std::uint64_t before = chip.Changes();
    chip.PowerUp();
    EXPECT_GT(chip.Changes(), before);
    EXPECT_EQ(chip.Register(0), 0xff);
    EXPECT_EQ(chip.Register(0x18), 0);
    EXPECT_EQ(chip.Model(), 3);
    // Pressing key 0 had toggled the line low; power-up sets it high again although the key is
    // still held. The key stays visible as the zero in bit 8 of the word.
    EXPECT_TRUE(chip.KeyLine());
    EXPECT_EQ(chip.KeyWord(), 0xfeff);
}

TEST(ChipModelTest, ChangesGrowWithCommandsKeysAndModelButNotWithTheReadCommand) {
    SimulatedChip chip;
    std::uint64_t last = chip.Changes();
    // Each call also moves last forward, so it judges just the steps since the call before.
    auto grew = [&] {
        const bool grown = chip.Changes() > last;
        last = chip.Changes();
        return grown;
    };
    Send(chip, {{0xff, 0xff}});
    EXPECT_FALSE(grew());
    Send(chip, {{0x1d, 0x00}});
    EXPECT_TRUE(grew());
    chip.SetKey(1, true);
    EXPECT_TRUE(grew());
    chip.SetModel(1);
    EXPECT_TRUE(grew());
    chip.SetModel(9);  // not a model
    EXPECT_FALSE(grew());
}

}  // namespace

// --- pictures: what a viewer saw change ---

namespace {

struct PictureCase {
    const char* name;
    Commands transaction;  // all in one transaction
    std::uint64_t pictures;
};

void PrintTo(const PictureCase& c, std::ostream* out) {
    *out << c.name;
}

class ChipPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(ChipPictureTest, ATransactionThatChangesTheDigitsIsOnePictureHoweverManyCommands) {
    SimulatedChip chip(2);
    Send(chip, {{0x1b, 0x05}});  // position 0 shows 5
    const std::uint64_t before = chip.Pictures();
    chip.BeginTransaction();
    for (const auto& [address, data] : GetParam().transaction) {
        chip.Exchange(address);
        chip.Exchange(data);
    }
    chip.EndTransaction();
    EXPECT_EQ(chip.Pictures() - before, GetParam().pictures);
    EXPECT_EQ(chip.Snapshot(0).pictures, chip.Pictures());
}

// What counts is the state at the end of the transaction: 6 and then 5 ends where it began and
// adds 0. The 5 is 0x92 with segment a lit, so 0x80 sent to 0x1c turns it into 0x93 and adds 1.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ChipPictureTest,
    ::testing::Values(
        PictureCase{"ThreeDigitsAtOnce", {{0x1b, 0x01}, {0x1b, 0x12}, {0x1b, 0x23}}, 1},
        PictureCase{"TheSameValueAgain", {{0x1b, 0x05}}, 0},
        PictureCase{"ChangedAndChangedBack", {{0x1b, 0x06}, {0x1b, 0x05}}, 0},
        PictureCase{"ASettingOnly", {{0x1a, 0x01}}, 0},
        PictureCase{"OneSegmentDark", {{0x1c, 0x80}}, 1}, PictureCase{"NothingSent", {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
