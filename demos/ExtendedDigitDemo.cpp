/*
 * Steps the extended mapping register through a fixed list of settings, first over whatever the
 * digits already hold, then with a new random six-digit number for each setting.
 */
#include "chip/ChipTables.h"
#include "demos/DemoTables.h"
#include "demos/tests.h"

namespace {
// The low bits give the width, 6, and bit 7 asks for leading zeros.
constexpr std::uint8_t SixDigitsWithZeros = 0x86;
}

void TTests::DemoExtendedDigits() {
    for (;;) {
        if (NextCycleEnds()) {
            return;
        }
        // Each setting alone.
        for (std::uint8_t setting : demos::ExtendedMapSteps) {
            WriteStep(chip::ExtendedMapRegister, setting);
            PauseMs(1000);
            if (StopRequested()) {
                return;
            }
        }
        // Each setting with a six-digit number; the pause sends all seven commands at once.
        for (std::uint8_t setting : demos::ExtendedMapSteps) {
            {
                SpiBus::Hold hold(Bus);
                hold->Queue(chip::ExtendedMapRegister, setting, ChipSelect);
                const int high = Rand();
                const int low = Rand();
                // One draw reaches only 32767, so two are joined to cover 0 to 999999: 12345 and
                // 67 give 345067.
                const auto value = static_cast<std::uint32_t>((high % 1000) * 1000 + (low % 1000));
                DisplayDec(hold.Channel(), value, 0, SixDigitsWithZeros);
            }
            PauseMs(1000);
            if (StopRequested()) {
                return;
            }
        }
        PauseMs(1000);
    }
}
