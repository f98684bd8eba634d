#include "expected/ExpectedChip.h"

#include "chip/ChipTables.h"

namespace expected {
namespace {

using chip::PositionCount;
using chip::RegisterSpace;

constexpr std::uint8_t GlyphBits = 0x7f;  // segments a-g; the point is DecimalPointBit

}  // namespace

ExpectedChip::ExpectedChip(int model) : chip_(model) {}

bool ExpectedChip::Defined(std::uint8_t address, std::uint8_t data) {
    if (address == chip::ReadCommand) {
        return data == chip::ReadCommand;  // FF FF reads the keys; FF with other data is not
    }
    return address < 0x1f || address == chip::ExtendedMapRegister;
}

void ExpectedChip::SetModel(int model) {
    const bool hadChipSelect = chip_.HasChipSelect();
    chip_.SetModel(model);
    if (chip_.HasChipSelect() != hadChipSelect) {
        Forget();
    }
}

void ExpectedChip::Forget() {
    chip_.PowerUp();
    registers_.fill(Knowledge::Unknown);
    knownBits_.fill(0);
    assumedBits_.fill(0);
    decodeWritten_ = false;
    mappingWritten_ = false;
    undefinedSeen_ = false;
    keyWordKnown_ = false;
    keyWord_ = 0xFFFF;
}

void ExpectedChip::Execute(std::uint8_t address, std::uint8_t data) {
    if (address == chip::ReadCommand && data == chip::ReadCommand) {
        return;  // reads the keys, changes nothing
    }
    if (!Defined(address, data)) {
        // The simulated chip ignores it; a real one may not.
        undefinedSeen_ = true;
        Demote(true);
    } else {
        Mark(address, data, Knowledge::Known);
    }
    chip_.Execute(address, data);
}

void ExpectedChip::Lose(std::uint8_t address, std::uint8_t data) {
    if (address == chip::ReadCommand && data == chip::ReadCommand) {
        return;
    }
    if (!Defined(address, data)) {
        undefinedSeen_ = true;
        Demote(true);
        return;
    }
    Mark(address, data, Knowledge::Unknown);
}

void ExpectedChip::KeyWordRead(std::uint16_t keyWord) {
    keyWordKnown_ = true;
    keyWord_ = keyWord;
}

void ExpectedChip::Mark(std::uint8_t address, std::uint8_t data, Knowledge knowledge) {
    registers_[address] = knowledge;
    switch (address) {
        case chip::DecodeRegister:
            MarkDecode(data, knowledge);
            break;
        case chip::SegmentAddressRegister:
            MarkSegments((data & 0x7f) >> 3, static_cast<std::uint8_t>(1u << (data & 7)),
                         knowledge);
            break;
        case chip::GroupRegister:
            for (int r = 0; r < PositionCount; ++r) {
                MarkSegments(r, 0xff, knowledge);
            }
            break;
        case chip::ExtendedDecodeRegister:
            // What it does is the chip's: to any digit, from now on (a failed write may
            // have reached the chip as well).
            decodeWritten_ = true;
            Demote(false);
            break;
        case chip::ExtendedMapRegister:
            mappingWritten_ = true;  // which register each position shows is the chip's
            break;
        default:
            if (address < PositionCount) {
                MarkSegments(address, 0xff, knowledge);
            }
            break;
    }
}

void ExpectedChip::MarkSegments(int digitRegister, std::uint8_t bits, Knowledge knowledge) {
    const auto r = static_cast<std::size_t>(digitRegister);
    knownBits_[r] &= static_cast<std::uint8_t>(~bits);
    assumedBits_[r] &= static_cast<std::uint8_t>(~bits);
    if (knowledge == Knowledge::Known) {
        knownBits_[r] |= bits;
    } else if (knowledge == Knowledge::Assumed) {
        assumedBits_[r] |= bits;
    }
}

// The tables define the decoded shapes of 0-9 only, and not what a decode write does to the
// point; after a write of 0x1e none of it is theirs.
void ExpectedChip::MarkDecode(std::uint8_t data, Knowledge knowledge) {
    const int position = data >> 4;
    if (knowledge == Knowledge::Unknown) {
        MarkSegments(position, 0xff, Knowledge::Unknown);
        return;
    }
    const bool tablesShape = (data & 0x0f) < 10 && !decodeWritten_;
    MarkSegments(position, GlyphBits, tablesShape ? knowledge : Knowledge::Assumed);
    MarkSegments(position, chip::DecimalPointBit, Knowledge::Assumed);
}

void ExpectedChip::Demote(bool registersToo) {
    for (std::size_t r = 0; r < knownBits_.size(); ++r) {
        assumedBits_[r] |= knownBits_[r];
        knownBits_[r] = 0;
    }
    if (registersToo) {
        for (Knowledge& k : registers_) {
            if (k == Knowledge::Known) {
                k = Knowledge::Assumed;
            }
        }
    }
}

Knowledge ExpectedChip::DigitRegisterKnowledge(int digitRegister) const {
    const auto r = static_cast<std::size_t>(digitRegister);
    if (knownBits_[r] == 0xff) {
        return Knowledge::Known;
    }
    return (knownBits_[r] | assumedBits_[r]) == 0xff ? Knowledge::Assumed : Knowledge::Unknown;
}

// A position blinks by its digit blink bit and, for positions 0-7, by its segment blink mask;
// until those are written, steady is only the power-up guess.
bool ExpectedChip::BlinkKnown(int digitRegister) const {
    const std::uint8_t digitBlink =
        digitRegister < 8 ? chip::DigitBlinkLowRegister : chip::DigitBlinkHighRegister;
    if (registers_[digitBlink] != Knowledge::Known) {
        return false;
    }
    return digitRegister >= 8 ||
           registers_[static_cast<std::size_t>(chip::SegmentBlinkRegister0 + digitRegister)] ==
               Knowledge::Known;
}

void ExpectedChip::ShowPosition(int position, ExpectedSnapshot& s) const {
    const auto p = static_cast<std::size_t>(position);
    const int source = chip_.SourceRegisterOf(position);
    const auto r = static_cast<std::size_t>(source);
    std::uint8_t known = knownBits_[r];
    std::uint8_t assumed = assumedBits_[r];
    bool blinkKnown = BlinkKnown(source);
    if (mappingWritten_) {
        // Whichever register the chip shows here, a segment is known only where every
        // register it could be agrees on it.
        std::uint8_t agree = 0xff;
        for (int other = 0; other < s.chip.digitCount; ++other) {
            const auto o = static_cast<std::size_t>(other);
            agree &= static_cast<std::uint8_t>(knownBits_[o] &
                                               ~(s.chip.registers[o] ^ s.chip.registers[r]));
            blinkKnown = blinkKnown && BlinkKnown(other);
        }
        assumed |= static_cast<std::uint8_t>(known & ~agree);
        known &= agree;
    }
    // A lit segment may blink: with its blinking not known, or at the chip's own rate, its
    // present state is the chip's.
    const auto lit = static_cast<std::uint8_t>(~s.chip.registers[r]);
    const std::uint8_t moved = known & (blinkKnown ? s.chip.blinking[p] : lit);
    s.blinkAssumed = s.blinkAssumed || (!blinkKnown && moved != 0);
    known &= static_cast<std::uint8_t>(~moved);
    assumed |= moved;
    s.unknownShown[p] = static_cast<std::uint8_t>(~(known | assumed));
    s.assumedShown[p] = assumed;
}

ExpectedSnapshot ExpectedChip::Snapshot(std::int64_t nowUs) const {
    ExpectedSnapshot s;
    s.chip = chip_.Snapshot(nowUs);
    s.keyWordKnown = keyWordKnown_;
    s.keyWord = keyWord_;
    s.chip.keyWord = keyWord_;
    for (std::size_t a = 0; a < registers_.size(); ++a) {
        const Knowledge k = a < static_cast<std::size_t>(PositionCount)
                                ? DigitRegisterKnowledge(static_cast<int>(a))
                                : registers_[a];
        s.known[a] = k == Knowledge::Known;
        s.assumed[a] = k == Knowledge::Assumed;
    }
    for (std::size_t r = 0; r < knownBits_.size(); ++r) {
        s.unknownSegments[r] = static_cast<std::uint8_t>(~(knownBits_[r] | assumedBits_[r]));
        s.assumedSegments[r] = assumedBits_[r];
    }
    s.unknownShown.fill(0xff);
    for (int p = 0; p < s.chip.digitCount; ++p) {
        ShowPosition(p, s);
    }
    s.mappingAssumed = mappingWritten_;
    s.decodeAssumed = decodeWritten_;
    s.undefinedCommand = undefinedSeen_;
    return s;
}

}  // namespace expected
