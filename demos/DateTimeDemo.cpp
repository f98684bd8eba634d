#include <algorithm>

#include "chip/ChipTables.h"
#include "demos/DemoTables.h"
#include "demos/tests.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"

namespace {
constexpr int TextLength = 17;
constexpr int LastIndex = TextLength - 1;
constexpr int LastPosition = 15;

std::uint8_t Glyph(int digit) {
    return demos::SegmentGlyphs[static_cast<std::size_t>(digit % 10)];
}
}  // namespace

// The text YYYY-MM-DD HH.MM.SS as segment bytes, most significant character first.
void TTests::BuildDateTime(std::time_t t) {
    const std::tm local = platform::LocalTime(t);  // re-entrant: two runners may build at once
    const int year = local.tm_year + 1900;
    const auto twoDigits = [this](int index, int value, bool point) {
        SegBuf[index] = Glyph((value / 10) % 10);
        SegBuf[index + 1] = Glyph(value % 10);
        if (point) {
            SegBuf[index + 1] &= demos::DecimalPointMask;
        }
    };
    SegBuf[0] = Glyph((year / 1000) % 10);
    SegBuf[1] = Glyph((year / 100) % 10);
    SegBuf[2] = Glyph((year / 10) % 10);
    SegBuf[3] = Glyph(year % 10);
    SegBuf[4] = demos::MinusSign;
    twoDigits(5, local.tm_mon + 1, false);
    SegBuf[7] = demos::MinusSign;
    twoDigits(8, local.tm_mday, false);
    SegBuf[10] = demos::DarkDigit;
    twoDigits(11, local.tm_hour, true);
    twoDigits(13, local.tm_min, true);
    twoDigits(15, local.tm_sec, false);
}

// Queues the text up to `lastIndex`, that character at the lowest position. Characters
// beyond the window, and positions past 15 (registers 0x10 and up are no digits), are left
// out. The caller flushes.
void TTests::QueueDateTime(int lastIndex) {
    SpiBus::Hold hold(Bus);
    for (int j = 0; j <= lastIndex; ++j) {
        const int offset = lastIndex - j;
        const int position = LowestDigit + offset;
        if (offset < DisplayWidth && position >= 0 && position <= LastPosition) {
            hold->Queue(static_cast<std::uint8_t>(chip::DigitRegister0 + position), SegBuf[j],
                        ChipSelect);
        }
    }
}

void TTests::DemoDateTime() {
    SegBuf.fill(demos::DarkDigit);
    WriteStep(chip::GroupRegister, demos::DarkDigit);
    std::time_t shown = 0;
    // Scroll in: the text enters at the lowest position and moves up one place a step, its
    // time current at every step.
    for (int s = 0; s <= LastIndex; ++s) {
        if (StopRequested()) {
            return;
        }
        shown = platform::CurrentClock().WallTime();
        BuildDateTime(shown);
        QueueDateTime(s);
        PauseMs(300);
    }
    // Keep current: the whole window is rewritten once the second changes.
    for (;;) {
        if (NextCycleEnds()) {
            return;
        }
        const std::time_t now = platform::CurrentClock().WallTime();
        if (now != shown) {
            shown = now;
            BuildDateTime(shown);
            QueueDateTime(LastIndex);
        }
        PauseMs(100);
    }
}
