#include "demos/tests.h"

namespace {
std::uint8_t LowByte(std::int32_t value) {
    return static_cast<std::uint8_t>(value & 0xff);
}
}  // namespace

// Unsigned arithmetic keeps exactly the low bits of the exact power. A negative exponent
// gives a fraction below 1, which truncates to 0: nothing is counted.
std::uint32_t TTests::CountBound(std::uint64_t base, std::int32_t exponent) {
    if (exponent < 0) {
        return 0;
    }
    std::uint64_t power = 1;
    for (std::int32_t i = 0; i < exponent && power != 0; ++i) {
        power *= base;  // once all low bits are 0 they stay 0
    }
    return static_cast<std::uint32_t>(power);
}

void TTests::DemoDecCount() {
    RunCount(CountBound(10, DisplayWidth), false, LowByte(DisplayWidth));
}

void TTests::DemoDecCountZeros() {
    RunCount(CountBound(10, DisplayWidth), false, LowByte(DisplayWidth) | 0x80);
}

void TTests::DemoHexCount() {
    RunCount(CountBound(16, DisplayWidth), true, LowByte(DisplayWidth));
}

void TTests::RunCount(std::uint32_t bound, bool hexadecimal, std::uint8_t widthByte) {
    const std::uint8_t position = LowByte(LowestDigit);
    for (;;) {
        if (NextCycleEnds()) {
            return;
        }
        for (std::uint32_t i = 0; i < bound; ++i) {
            if (StopRequested()) {
                return;
            }
            {
                SpiBus::Hold hold(Bus);
                if (hexadecimal) {
                    DisplayHex(hold.Channel(), static_cast<std::uint16_t>(i & 0xffff), position,
                               widthByte);
                } else {
                    DisplayDec(hold.Channel(), i, position, widthByte);
                }
                hold->Flush();
            }
            Sleep(10);
        }
        SpiBus::Hold(Bus)->Flush();
        PauseMs(1000);
    }
}
