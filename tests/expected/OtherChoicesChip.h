#pragma once

#include <array>
#include <cstdint>

#include "chip/ChipTables.h"

namespace testsupport {

// A chip that does everything the chip tables define, and makes every choice they leave to the
// chip differently from the simulated chip: the decimal point lit by a decode write, other
// shapes for 10-15, every position blinking from power-up, its own blink rate, a write of 0x1e
// darkening position 0, 0x20 mirroring the positions, undefined commands darkening everything.
// What the expected display calls known must be what this chip shows as well.
class OtherChoicesChip {
  public:
    explicit OtherChoicesChip(int digits) : digits_(digits) {
        registers_.fill(0);
        for (int r = 0; r < 16; ++r) {
            registers_[static_cast<std::size_t>(r)] = chip::DarkSegments;
        }
        registers_[chip::DigitBlinkLowRegister] = 0xff;
        registers_[chip::DigitBlinkHighRegister] = 0xff;
    }

    void Execute(std::uint8_t address, std::uint8_t data) {
        if (address == chip::ReadCommand && data == chip::ReadCommand) {
            return;
        }
        if (address == 0x1f || address > chip::ExtendedMapRegister) {
            for (int r = 0; r < 16; ++r) {
                registers_[static_cast<std::size_t>(r)] = chip::DarkSegments;
            }
            return;
        }
        registers_[address] = data;  // each register holds what was last written to it
        switch (address) {
            case chip::DecodeRegister:
                registers_[data >> 4] = Glyph(data & 0x0f);
                break;
            case chip::SegmentAddressRegister: {
                std::uint8_t& digit = registers_[(data & 0x7f) >> 3];
                const auto bit = static_cast<std::uint8_t>(1u << (data & 7));
                digit = (data & 0x80) != 0 ? digit | bit : digit & ~bit;
                break;
            }
            case chip::GroupRegister:
                for (int r = 0; r < 16; ++r) {
                    registers_[static_cast<std::size_t>(r)] = data;
                }
                break;
            case chip::ExtendedDecodeRegister:
                registers_[0] = chip::DarkSegments;
                break;
            default:
                break;
        }
    }

    std::uint8_t Register(std::uint8_t address) const { return registers_[address]; }

    // The segment byte shown at `position` at `nowUs` (0 bit = lit).
    std::uint8_t Shown(int position, std::int64_t nowUs) const {
        int source = position;
        if ((registers_[chip::ExtendedMapRegister] & 1) != 0) {
            source = digits_ - 1 - position;
        }
        const auto r = static_cast<std::size_t>(source);
        const std::uint8_t segments = registers_[r];
        const bool darkPhase = (nowUs / 170'000) % 2 == 1;
        if (!darkPhase) {
            return segments;
        }
        std::uint8_t blinking = 0;
        const std::uint8_t digitBlink =
            registers_[source < 8 ? chip::DigitBlinkLowRegister : chip::DigitBlinkHighRegister];
        if ((digitBlink >> (source % 8) & 1) != 0) {
            blinking = 0xff;
        }
        if (source < 8) {
            blinking |= registers_[chip::SegmentBlinkRegister0 + r];
        }
        return static_cast<std::uint8_t>(segments | blinking);
    }

  private:
    // The decimal shapes (segments a-g, 0 = lit) with the point lit; letters of its own.
    static std::uint8_t Glyph(int value) {
        constexpr std::array<std::uint8_t, 16> glyphs = {
            0x40, 0x79, 0x24, 0x30, 0x19, 0x12, 0x02, 0x78,
            0x00, 0x10, 0x7f, 0x00, 0x3f, 0x77, 0x7e, 0x5d,
        };
        return glyphs[static_cast<std::size_t>(value)];
    }

    int digits_;
    std::array<std::uint8_t, 0x21> registers_{};
};

}  // namespace testsupport
