#include <algorithm>

#include "chip/ChipTables.h"
#include "demos/DemoTables.h"
#include "demos/tests.h"

namespace {
constexpr int LastPosition = 15;
constexpr int PositionCount = 16;
constexpr int ChaseRounds = 8;
constexpr std::uint8_t SegmentAOnly = 0xfe;
constexpr int SegmentA = 0, SegmentB = 1, SegmentC = 2, SegmentD = 3, SegmentE = 4, SegmentF = 5,
              DecimalPoint = 7;
constexpr std::uint8_t DarkBit = 0x80;
}  // namespace

void TTests::WriteStep(std::uint8_t address, std::uint8_t data) {
    SpiBus::Hold(Bus)->WriteRead(address, data, ChipSelect);
}

// One write, then a plain sleep; true when the demonstration must stop.
bool TTests::WriteAndSleep(std::uint8_t address, std::uint8_t data, unsigned ms) {
    WriteStep(address, data);
    Sleep(ms);
    return StopRequested();
}

void TTests::DemoGroupWrite() {
    for (;;) {
        if (NextCycleEnds()) {
            return;
        }
        for (int round = 0; round < ChaseRounds; ++round) {
            for (int k = 0; k < static_cast<int>(demos::ChasePatterns.size()); ++k) {
                if (WriteAndSleep(chip::GroupRegister, demos::ChasePatterns[k], 50)) {
                    return;
                }
            }
        }
        if (WriteAndSleep(chip::GroupRegister, SegmentAOnly, 1000)) {
            return;
        }
        for (int round = 0; round < ChaseRounds; ++round) {
            for (int k = static_cast<int>(demos::ChasePatterns.size()) - 1; k >= 0; --k) {
                if (WriteAndSleep(chip::GroupRegister, demos::ChasePatterns[k], 50)) {
                    return;
                }
            }
        }
        if (WriteAndSleep(chip::GroupRegister, demos::DarkDigit, 1000)) {
            return;
        }
        for (std::uint8_t glyph : demos::SegmentGlyphs) {
            if (WriteAndSleep(chip::GroupRegister, glyph, 300)) {
                return;
            }
        }
        PauseMs(1000);
    }
}

// One segment-addressing write and its sleep. A position outside 0 to 15 is no segment of
// the display (its address byte would carry into the dark bit and wrap onto position 0 and
// up), so that step is left out. True when the demonstration must stop (only tested where
// `testStop` asks for it).
bool TTests::SegmentStep(int position, int segment, bool dark, unsigned ms, bool testStop) {
    if (position < 0 || position > LastPosition) {
        return false;
    }
    const auto address = static_cast<std::uint8_t>(position * 8 + segment);
    WriteStep(chip::SegmentAddressRegister, dark ? (address | DarkBit) : address);
    Sleep(ms);
    return testStop && StopRequested();
}

// The outline of the window, lit or put out in the order it is drawn: b and c of the lowest
// position, d from the lowest to the highest, e and f of the highest, a back to the lowest.
// The window is cut at position 15.
bool TTests::DrawOutline(bool dark) {
    const int lo = LowestDigit;
    const int top = std::min(LowestDigit + DisplayWidth - 1, LastPosition);
    SegmentStep(lo, SegmentB, dark, 10, false);
    SegmentStep(lo, SegmentC, dark, 10, false);
    for (int p = lo; p <= top; ++p) {
        if (SegmentStep(p, SegmentD, dark, 10, true)) {
            return true;
        }
    }
    SegmentStep(top, SegmentE, dark, 10, false);
    SegmentStep(top, SegmentF, dark, 10, false);
    for (int p = top; p >= lo; --p) {
        if (SegmentStep(p, SegmentA, dark, 10, true)) {
            return true;
        }
    }
    return false;
}

void TTests::DemoSegmentAddress() {
    // The decimal-point passes run from the lowest position up to below the width, never
    // past position 15.
    const int pointEnd = std::min(DisplayWidth, PositionCount);
    for (;;) {
        if (NextCycleEnds()) {
            return;
        }
        WriteStep(chip::GroupRegister, demos::DarkDigit);
        for (int p = LowestDigit; p < pointEnd; ++p) {
            if (SegmentStep(p, DecimalPoint, false, 200, true)) {
                return;
            }
        }
        for (int p = pointEnd; p > LowestDigit; --p) {
            if (SegmentStep(p - 1, DecimalPoint, true, 200, true)) {
                return;
            }
        }
        for (int round = 0; round < 3; ++round) {
            if (DrawOutline(false) || DrawOutline(true)) {
                return;
            }
        }
        PauseMs(1000);
    }
}
