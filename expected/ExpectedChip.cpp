/*
 * Runs a simulated chip on the commands sent to the real one and records beside it which registers
 * and which single segments are certain. Execute updates both, while Lose only withdraws certainty
 * and leaves the simulated state as it was. Snapshot joins the two and inverts the known masks
 * into unknown ones.
 */
#include "expected/ExpectedChip.h"

#include "chip/ChipTables.h"

namespace expected {
namespace {

using chip::PositionCount;
using chip::RegisterSpace;

// 0x1f lies inside the address space but is no register. The upper bound also keeps MarkSet's
// index into known_ in range.
bool IsRegister(std::uint8_t address) {
    return address < RegisterSpace && address != 0x1f;
}

}  // namespace

ExpectedChip::ExpectedChip(int model) : chip_(model) {}

void ExpectedChip::Forget() {
    chip_.PowerUp();
    known_.fill(false);
    knownSegments_.fill(0);
    keyWordKnown_ = false;
    keyWord_ = 0xFFFF;
}

void ExpectedChip::Execute(std::uint8_t address, std::uint8_t data) {
    if (!IsRegister(address)) {
        return;  // the read command and addresses outside the map change nothing
    }
    MarkSet(address, data, true);
    chip_.Execute(address, data);
}

void ExpectedChip::Lose(std::uint8_t address, std::uint8_t data) {
    if (IsRegister(address)) {
        MarkSet(address, data, false);
    }
}

void ExpectedChip::KeyWordRead(std::uint16_t keyWord) {
    keyWordKnown_ = true;
    keyWord_ = keyWord;
}

void ExpectedChip::MarkSet(std::uint8_t address, std::uint8_t data, bool known) {
    known_[address] = known;
    std::uint8_t* segments = nullptr;
    // Whole digit by default; the segment address command narrows it to one bit. `segments` stays
    // null for registers that set no segment directly, so only known_ changes for them.
    std::uint8_t which = 0xff;
    switch (address) {
        case chip::DecodeRegister: {
            segments = &knownSegments_[data >> 4];
            if (known && (data & 0x0f) >= 10 && !known_[chip::ExtendedDecodeRegister]) {
                // Values 10-15 look different under extended decode: what both pictures
                // share is known, the rest is not.
                const std::uint8_t plain = chip::SimulatedChip::DecodeGlyph(data, false);
                // The XOR has a 1 where the glyphs differ. Glyphs 0x88 and 0x8c, say, would give
                // 0x04 and a known mask of 0xfb, leaving only segment c unknown.
                const std::uint8_t other = chip::SimulatedChip::DecodeGlyph(data, true);
                *segments = static_cast<std::uint8_t>(~(plain ^ other));
                // Falling through to the end would mark the whole digit as known.
                return;
            }
            break;
        }
        case chip::SegmentAddressRegister:
            segments = &knownSegments_[(data & 0x7f) >> 3];
            which = static_cast<std::uint8_t>(1u << (data & 7));
            break;
        case chip::GroupRegister:
            for (std::uint8_t& digit : knownSegments_) {
                digit = known ? 0xff : 0;
            }
            return;
        default:
            if (address < PositionCount) {
                segments = &knownSegments_[address];
            }
            break;
    }
    // Only the bits in `which` change: losing segment address data 0x1d clears bit 0x20 of
    // position 3, so a mask of 0xff becomes 0xdf.
    if (segments != nullptr) {
        *segments = known ? *segments | which : *segments & ~which;
    }
}

ExpectedSnapshot ExpectedChip::Snapshot(std::int64_t nowUs) const {
    ExpectedSnapshot s;
    s.chip = chip_.Snapshot(nowUs);
    s.known = known_;
    s.keyWordKnown = keyWordKnown_;
    s.keyWord = keyWord_;
    // The picture carries the word read from the real chip, not the simulated chip's own.
    s.chip.keyWord = keyWord_;
    for (std::size_t r = 0; r < knownSegments_.size(); ++r) {
        s.unknownSegments[r] = static_cast<std::uint8_t>(~knownSegments_[r]);
    }
    for (int p = 0; p < s.chip.digitCount; ++p) {
        // Certainty follows the register a position is mapped to, not the position's own number.
        const auto source = static_cast<std::size_t>(chip_.SourceRegisterOf(p));
        s.unknownShown[static_cast<std::size_t>(p)] =
            static_cast<std::uint8_t>(~knownSegments_[source]);
    }
    // One uncertain register among blink speed and the blink masks is enough to make blinking
    // unknown.
    s.blinkUnknown = !known_[chip::BlinkSpeedRegister];
    for (std::uint8_t a = chip::SegmentBlinkRegister0; a <= chip::DigitBlinkHighRegister; ++a) {
        s.blinkUnknown = s.blinkUnknown || !known_[a];
    }
    s.mappingUnknown = !known_[chip::ExtendedMapRegister];
    return s;
}

}  // namespace expected
