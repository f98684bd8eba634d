/*
 * Makes whole digits, and then single segments, blink through the chip's blink registers. Each
 * pass shows some digits, steps through blink settings with a pause and a stop test after each,
 * then clears the blink registers and darkens the display before the next pass. The writes are
 * made under a bus hold that ends before the pause, because PauseMs takes a hold of its own and
 * then sleeps.
 */
#include "chip/ChipTables.h"
#include "demos/DemoTables.h"
#include "demos/tests.h"

namespace {
constexpr int RandomPatternRounds = 4;
constexpr int DigitsPerBlinkRegister = 8;

// The blink bit of a position within its register; 0 for a position past the chip's 16.
std::uint8_t BlinkBit(int indexInRegister) {
    // Position 10 arrives here as index 2 of the high register and gives 0x04.
    return indexInRegister < DigitsPerBlinkRegister
               ? static_cast<std::uint8_t>(1u << indexInRegister)
               : std::uint8_t{0};
}
}  // namespace

// Called on each return that follows a pass's first writes, so that blink settings do not outlast
// the pass.
void TTests::DigitBlinkCleanUp() {
    SpiBus::Hold hold(Bus);
    hold->WriteRead(chip::DigitBlinkLowRegister, 0, ChipSelect);
    hold->WriteRead(chip::DigitBlinkHighRegister, 0, ChipSelect);
    hold->WriteRead(chip::GroupRegister, demos::DarkDigit, ChipSelect);
}

void TTests::SegmentBlinkCleanUp() {
    SpiBus::Hold hold(Bus);
    hold->WriteRead(chip::GroupRegister, demos::DarkDigit, ChipSelect);
    hold->WriteRead(chip::SegmentBlinkRegister0 + 3, 0, ChipSelect);
    hold->WriteRead(chip::SegmentBlinkRegister0 + 2, 0, ChipSelect);
}

void TTests::DemoDigitBlink() {
    const int width = DisplayWidth;
    for (;;) {
        if (NextCycleEnds()) {
            return;
        }
        SeedRandom();
        {
            SpiBus::Hold hold(Bus);
            for (int i = 0; i < width; ++i) {
                // The high nibble is the position and the low nibble the digit: digit 7 at
                // position 3 is 0x37. The commands wait in the queue until PauseMs flushes it.
                hold->Queue(chip::DecodeRegister, static_cast<std::uint8_t>(i * 16 + Rand() % 10),
                            ChipSelect);
            }
        }
        PauseMs(500);
        // PauseMs reports nothing and may return early, so a stop is noticed only by testing after
        // it.
        if (StopRequested()) {
            DigitBlinkCleanUp();
            return;
        }
        // One position at a time; while the high register is in use the low one is 0.
        for (int i = 0; i < width; ++i) {
            {
                SpiBus::Hold hold(Bus);
                if (i < DigitsPerBlinkRegister) {
                    hold->WriteRead(chip::DigitBlinkLowRegister, BlinkBit(i), ChipSelect);
                } else {
                    // Position 7 left 0x80 in this register; without the 0 it would go on blinking
                    // beside position 8.
                    hold->WriteRead(chip::DigitBlinkLowRegister, 0, ChipSelect);
                    hold->WriteRead(chip::DigitBlinkHighRegister,
                                    BlinkBit(i - DigitsPerBlinkRegister), ChipSelect);
                }
            }
            PauseMs(2000);
            if (StopRequested()) {
                DigitBlinkCleanUp();
                return;
            }
        }
        for (int round = 0; round < RandomPatternRounds; ++round) {
            {
                // A set bit makes its position blink, so several may blink at once. Both halves go
                // out together in the pause's flush.
                SpiBus::Hold hold(Bus);
                hold->Queue(chip::DigitBlinkLowRegister, static_cast<std::uint8_t>(Rand() & 0xff),
                            ChipSelect);
                hold->Queue(chip::DigitBlinkHighRegister, static_cast<std::uint8_t>(Rand() & 0xff),
                            ChipSelect);
            }
            PauseMs(3000);
            if (StopRequested()) {
                DigitBlinkCleanUp();
                return;
            }
        }
        DigitBlinkCleanUp();
        PauseMs(1000);
    }
}

void TTests::DemoSegmentBlink() {
    // Position times 8 plus segment number, here 30; bit 7 stays clear, which lights the segment.
    constexpr std::uint8_t SegmentGOfPosition3 = 3 * 8 + 6;
    constexpr std::uint8_t PointOfPosition2 = 2 * 8 + 7;
    for (;;) {
        if (NextCycleEnds()) {
            return;
        }
        {
            SpiBus::Hold hold(Bus);
            DisplayDec(hold.Channel(), 1999, 0, 4);
            // The first write also sends the four digits queued before it.
            hold->WriteRead(chip::SegmentAddressRegister, SegmentGOfPosition3, ChipSelect);
            hold->WriteRead(chip::SegmentAddressRegister, PointOfPosition2, ChipSelect);
            // Bit 7 stands for the decimal point, so the point just lit is all that blinks at
            // position 2.
            hold->WriteRead(chip::SegmentBlinkRegister0 + 2, 0x80, ChipSelect);
        }
        PauseMs(2000);
        if (StopRequested()) {
            SegmentBlinkCleanUp();
            return;
        }
        // Bit 6 is segment g of position 3. The point of position 2 blinks on, as its register is
        // left alone.
        WriteStep(chip::SegmentBlinkRegister0 + 3, 0x40);
        PauseMs(5000);
        // Whether or not a stop came during the pause: the cycle's first test then ends it.
        SegmentBlinkCleanUp();
        PauseMs(1000);
    }
}
