/*
 * Turns a number into one queued command per position, the lowest digit at the lowest position,
 * and stops at position 15. Nothing is sent here: the caller holds the bus and flushes. The
 * decimal routine can blank or keep leading zeros, while the hexadecimal one shows them all.
 */
#include "chip/ChipTables.h"
#include "demos/tests.h"

namespace {
constexpr std::uint8_t LastPosition = 15;
constexpr std::uint8_t KeepZerosBit = 0x80;
constexpr std::uint8_t CountBits = 0x7f;

std::uint8_t DecodeByte(std::uint8_t position, std::uint32_t digit) {
    // Position 2 with digit 9 gives 0x29. A position above 15 would wrap, so the callers check it
    // first.
    return static_cast<std::uint8_t>(position * 16 + digit);
}
}  // namespace

void TTests::DisplayDec(TSpiChannel& channel, std::uint32_t value, std::uint8_t position,
                        std::uint8_t width) {
    if (position > LastPosition || (width & CountBits) == 0) {
        return;
    }
    // The units digit is always shown, also for 0.
    channel.Queue(chip::DecodeRegister, DecodeByte(position, value % 10), ChipSelect);
    for (;;) {
        value /= 10;
        ++position;
        if (position > LastPosition) {
            return;
        }
        --width;  // bits 0 to 6 were at least 1, so the keep-zeros bit is untouched
        if ((width & CountBits) == 0) {
            return;
        }
        // The rest of the number decides, not the digit: in 105 the middle 0 is shown because 10
        // is left. For 7 in width 3, two positions are blanked; width 0x83 shows 007.
        if (value != 0) {
            channel.Queue(chip::DecodeRegister, DecodeByte(position, value % 10), ChipSelect);
        } else if ((width & KeepZerosBit) != 0) {
            channel.Queue(chip::DecodeRegister, DecodeByte(position, 0), ChipSelect);
        } else {
            // Blank the position, so no digit of an earlier, longer number stays lit.
            channel.Queue(static_cast<std::uint8_t>(chip::DigitRegister0 + position), 0xff,
                          ChipSelect);
        }
    }
}

void TTests::DisplayHex(TSpiChannel& channel, std::uint16_t value, std::uint8_t position,
                        std::uint8_t width) {
    if (position > LastPosition || width == 0) {
        return;
    }
    // Position 14 with width 4 is cut to 2.
    if (position + width > LastPosition + 1) {
        width = static_cast<std::uint8_t>(LastPosition + 1 - position);
    }
    for (int p = position; p < position + width; ++p) {
        channel.Queue(chip::DecodeRegister, DecodeByte(static_cast<std::uint8_t>(p), value & 0xf),
                      ChipSelect);
        value = static_cast<std::uint16_t>(value >> 4);
    }
}
