/*
 * Models a display-driver chip in memory: a register file, a set of pressed keys and counters that
 * tell a viewer something changed. Bytes arrive in address and data pairs between BeginTransaction
 * and EndTransaction; the second byte of a pair runs Execute, while both return halves of the key
 * word. Decode, segment and group commands are turned into segment bytes in the digit registers at
 * once, whereas blinking and the position shift are worked out from the registers when Snapshot is
 * taken. Segment bytes are active low, so a 1 bit is dark.
 */
#include "chip/SimulatedChip.h"

#include <algorithm>

#include "chip/ChipTables.h"

namespace chip {
namespace {

// Segment bytes of the decoded values: 0-9, then A b C d E F.
constexpr std::array<std::uint8_t, 16> HexGlyphs = {
    0xc0, 0xf9, 0xa4, 0xb0, 0x99, 0x92, 0x82, 0xf8, 0x80, 0x90, 0x88, 0x83, 0xc6, 0xa1, 0x86, 0x8e,
};
// Values 10-15 under extended decode: H, L, P, low bar, minus, high bar.
constexpr std::array<std::uint8_t, 6> AlternateLetters = {0x89, 0xc7, 0x8c, 0xf7, 0xbf, 0xfe};

}  // namespace

SimulatedChip::SimulatedChip(int model) : model_(0) {
    SetModel(model);
    PowerUp();
    // SetModel and PowerUp may both have counted, so a new chip is put back to zero changes.
    changes_ = 0;
}

void SimulatedChip::SetModel(int model) {
    // An index outside the tables is ignored, which keeps model_ valid for the unchecked lookups
    // in DigitCount and HasChipSelect.
    if (model < 0 || model >= static_cast<int>(chip::ModelNames.size()) || model == model_) {
        return;
    }
    model_ = model;
    ++changes_;
}

int SimulatedChip::DigitCount() const {
    return chip::ModelDigits[static_cast<std::size_t>(model_)];
}

bool SimulatedChip::HasChipSelect() const {
    return chip::ModelHasChipSelect[static_cast<std::size_t>(model_)];
}

void SimulatedChip::BeginTransaction() {
    expectAddress_ = true;
    // Kept so that EndTransaction can compare the digits before and after.
    std::copy_n(registers_.begin(), PositionCount, digitsAtBegin_.begin());
}

std::uint8_t SimulatedChip::Exchange(std::uint8_t in) {
    // With key 0 down the word is 0xFEFF: the address byte returns 0xFF and the data byte 0xFE.
    const std::uint16_t word = KeyWord();
    if (expectAddress_) {
        address_ = in;
        expectAddress_ = false;
        return static_cast<std::uint8_t>(word & 0xff);
    }
    expectAddress_ = true;
    Execute(address_, in);
    return static_cast<std::uint8_t>(word >> 8);
}

void SimulatedChip::EndTransaction() {
    expectAddress_ = true;  // a lone address byte is dropped
    // Counts one picture per transaction however many digits were written, and none if they end as
    // they began.
    if (!std::equal(digitsAtBegin_.begin(), digitsAtBegin_.end(), registers_.begin())) {
        ++pictures_;
    }
}

void SimulatedChip::Execute(std::uint8_t address, std::uint8_t data) {
    if (address >= RegisterSpace || address == 0x1f) {
        return;  // the read command and addresses outside the map change nothing
    }
    registers_[address] = data;
    switch (address) {
        case chip::DecodeRegister: {
            // Data 0x3A puts value 10 at position 3: 0x88, or 0x89 when bit 0 of the extended
            // decode register is set. That bit must be written first, as later changes do not
            // redraw the digit.
            const bool alternate = (registers_[chip::ExtendedDecodeRegister] & 1) != 0;
            registers_[data >> 4] = DecodeGlyph(data & 0x0f, alternate);
            break;
        }
        case chip::SegmentAddressRegister: {
            // Data 0x8A means position 1, segment 2, dark, so bit 2 of that digit is set; 0x0A
            // clears it and lights the segment.
            const int position = (data & 0x7f) >> 3;
            const auto segment = static_cast<std::uint8_t>(1u << (data & 7));
            std::uint8_t& digit = registers_[static_cast<std::size_t>(position)];
            digit = (data & 0x80) != 0 ? digit | segment : digit & ~segment;
            break;
        }
        case chip::GroupRegister:
            for (int p = 0; p < PositionCount; ++p) {
                registers_[static_cast<std::size_t>(p)] = data;
            }
            break;
        default:
            break;
    }
    // Counts even a write that stores the value already there.
    ++changes_;
}

void SimulatedChip::SetKey(int key, bool pressed) {
    if (key < 0 || key >= KeyCount || KeyPressed(key) == pressed) {
        return;
    }
    // The guard above ensures the state differs, so flipping the bit is enough.
    pressed_ ^= static_cast<std::uint16_t>(1u << key);
    keyLine_ = !keyLine_;
    ++changes_;
}

bool SimulatedChip::KeyPressed(int key) const {
    return key >= 0 && key < KeyCount && (pressed_ >> key & 1) != 0;
}

std::uint16_t SimulatedChip::KeyWord() const {
    // Key k sits at bit (k + 8) mod 16: rotate the pressed set by eight and invert.
    const auto rotated = static_cast<std::uint16_t>((pressed_ << 8) | (pressed_ >> 8));
    return static_cast<std::uint16_t>(~rotated);
}

void SimulatedChip::PowerUp() {
    // Zero would light every segment, so the digits are then set dark. The model and the pressed
    // keys stay as they are.
    registers_.fill(0);
    for (int p = 0; p < PositionCount; ++p) {
        registers_[static_cast<std::size_t>(p)] = chip::DarkSegments;
    }
    keyLine_ = true;
    expectAddress_ = true;
    ++changes_;
}

std::uint8_t SimulatedChip::Register(std::uint8_t address) const {
    return address < RegisterSpace ? registers_[address] : 0;
}

int SimulatedChip::BlinkPeriodMs(std::uint8_t speedRegister) {
    static constexpr std::array<int, 4> Periods = {1000, 500, 250, 2000};
    return Periods[speedRegister & 3];
}

std::uint8_t SimulatedChip::DecodeGlyph(std::uint8_t value, bool alternateLetters) {
    value &= 0x0f;
    if (alternateLetters && value >= 10) {
        return AlternateLetters[value - 10u];
    }
    return HexGlyphs[value];
}

std::uint8_t SimulatedChip::BlinkMaskOf(int digitRegister) const {
    std::uint8_t mask = 0;
    // Per-segment masks exist for digits 0 to 7; higher digits can blink only as a whole.
    if (digitRegister < 8) {
        mask = registers_[static_cast<std::size_t>(chip::SegmentBlinkRegister0 + digitRegister)];
    }
    const std::uint8_t digitBlink = digitRegister < 8 ? registers_[chip::DigitBlinkLowRegister]
                                                      : registers_[chip::DigitBlinkHighRegister];
    if ((digitBlink >> (digitRegister % 8) & 1) != 0) {
        mask = 0xff;  // the whole digit blinks
    }
    return mask;
}

int SimulatedChip::SourceRegisterOf(int position) const {
    const int digits = DigitCount();
    const int shift = (registers_[chip::ExtendedMapRegister] & 0x0f) % digits;
    // With 5 digits and a map value of 7 the shift is 2, so position 0 shows register 3; adding
    // digits keeps the remainder from going negative.
    return (position - shift + digits) % digits;
}

ChipSnapshot SimulatedChip::Snapshot(std::int64_t nowUs) const {
    ChipSnapshot s;
    s.model = model_;
    s.digitCount = DigitCount();
    s.hasChipSelect = HasChipSelect();
    s.registers = registers_;
    s.keyWord = KeyWord();
    s.keyLine = keyLine_;
    s.changes = changes_;
    s.pictures = pictures_;
    const std::int64_t periodUs = BlinkPeriodMs(registers_[chip::BlinkSpeedRegister]) * 1000LL;
    // The second remainder keeps the phase in range for a negative time too: -1 becomes periodUs -
    // 1, in the dark half.
    const std::int64_t phase = ((nowUs % periodUs) + periodUs) % periodUs;
    s.blinkLitPhase = phase < periodUs / 2;
    for (int p = 0; p < PositionCount; ++p) {
        const auto at = static_cast<std::size_t>(p);
        if (p >= s.digitCount) {
            s.shown[at] = chip::DarkSegments;
            continue;
        }
        const int source = SourceRegisterOf(p);
        const std::uint8_t segments = registers_[static_cast<std::size_t>(source)];
        const auto lit = static_cast<std::uint8_t>(~segments);
        // Blink masks follow the source register, not the position, and segments already dark are
        // left out.
        s.blinking[at] = lit & BlinkMaskOf(source);
        s.shown[at] = s.blinkLitPhase ? segments : segments | s.blinking[at];
    }
    return s;
}

}  // namespace chip
