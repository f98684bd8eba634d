/*
 * Turns one snapshot of a chip into a model name, digits, a note and a register table, and works
 * out which segments differ between two snapshots. Show keeps the last snapshot in last_ and
 * returns early when the new one would look the same; Blinking answers from that stored copy.
 * Reasons packs what is unknown or assumed into bits, and UnknownText turns those bits into the
 * note, so the text is built only when the bits change. Changed computes an outline without
 * touching the panel, and Highlight draws one, so the caller decides which states to compare and
 * when to clear the result.
 */
#include "expected/ExpectedPortPanel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "chip/ChipTables.h"
#include "expected/ExpectedTexts.h"
#include "views/RegisterTable.h"
#include "views/SevenSegmentView.h"

namespace expected {
namespace {

using texts::Tr;

// Whatever the widgets draw has to be compared here: a snapshot that differs only in a field left
// out is dropped by Show and never reaches the screen.
bool SamePicture(const ExpectedSnapshot& a, const ExpectedSnapshot& b) {
    return a.chip.model == b.chip.model && a.chip.shown == b.chip.shown &&
           a.chip.registers == b.chip.registers && a.known == b.known && a.assumed == b.assumed &&
           a.unknownShown == b.unknownShown && a.assumedShown == b.assumedShown &&
           a.unknownSegments == b.unknownSegments && a.assumedSegments == b.assumedSegments &&
           a.keyWordKnown == b.keyWordKnown && a.keyWord == b.keyWord &&
           a.blinkAssumed == b.blinkAssumed && a.mappingAssumed == b.mappingAssumed &&
           a.decodeAssumed == b.decodeAssumed && a.undefinedCommand == b.undefinedCommand;
}

}  // namespace

// The labels stay empty until the first Show. A port other than 2 gets the title of port 1, though
// the object name carries the number given.
ExpectedPortPanel::ExpectedPortPanel(int port, QWidget* parent)
    : QGroupBox(Tr(port == 2 ? texts::Port2 : texts::Port1), parent),
      model_(new QLabel(this)),
      digits_(new views::SevenSegmentView(this)),
      unknown_(new QLabel(this)),
      registers_(new views::RegisterTable(this)) {
    setObjectName(QStringLiteral("expectedPort%1").arg(port));
    model_->setObjectName("model");
    unknown_->setObjectName("unknownNote");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(model_);
    layout->addWidget(digits_);
    layout->addWidget(unknown_);
    layout->addWidget(registers_, 1, Qt::AlignTop);
}

void ExpectedPortPanel::Show(const ExpectedSnapshot& snapshot) {
    if (last_ && SamePicture(*last_, snapshot)) {
        return;
    }
    // Worked out before last_ is overwritten, since it needs the old model.
    const bool modelChanged = !last_ || last_->chip.model != snapshot.chip.model;
    last_ = snapshot;
    if (modelChanged) {
        // The model's value is the index into ModelNames, so the two must keep the same order. The
        // name goes on as a plain char pointer, so each entry has to end in a null character.
        const std::string_view name =
            chip::ModelNames[static_cast<std::size_t>(snapshot.chip.model)];
        model_->setText(Tr(texts::Model).arg(Tr(name.data())));
    }
    digits_->SetPicture(snapshot.chip);
    digits_->SetUnknown(snapshot.unknownShown);
    digits_->SetAssumed(snapshot.assumedShown);
    // A label laid out again only when its text changes, not with every picture; its text
    // made only when what it says changes.
    if (const unsigned reasons = Reasons(snapshot); reasons != shownReasons_) {
        shownReasons_ = reasons;
        const QString unknown = UnknownText(reasons);
        if (unknown != unknown_->text()) {
            unknown_->setText(unknown);
        }
    }
    registers_->SetValues(snapshot.chip.registers, snapshot.keyWord);
    registers_->SetKnown(snapshot.known, snapshot.keyWordKnown);
    registers_->SetAssumed(snapshot.assumed);
}

// Replaces the outline before it; all zeros clears it. Show does not call this, so an outline has
// to be cleared by the caller.
void ExpectedPortPanel::Highlight(const std::array<std::uint8_t, chip::PositionCount>& segments) {
    digits_->SetHighlighted(segments);
}

std::array<std::uint8_t, chip::PositionCount> ExpectedPortPanel::Changed(
    const ExpectedSnapshot& before, const ExpectedSnapshot& after) {
    // Positions from after's digitCount on stay 0 and are not outlined.
    std::array<std::uint8_t, chip::PositionCount> changed{};
    for (int p = 0; p < after.chip.digitCount; ++p) {
        const auto i = static_cast<std::size_t>(p);
        const auto becameKnown =
            static_cast<std::uint8_t>(before.unknownShown[i] & ~after.unknownShown[i]);
        // A segment counts if it flipped and is known now, or if it has just become known. With
        // shown going from 0x06 to 0x0C and unknown from 0x18 to 0x08, the flips are 0x0A, less
        // the unknown 0x08 leaves 0x02; 0x10 became known, so the result is 0x12.
        changed[i] = static_cast<std::uint8_t>(
            ((before.chip.shown[i] ^ after.chip.shown[i]) & ~after.unknownShown[i]) | becameKnown);
    }
    return changed;
}

// False before the first Show, when there is no picture that time could change.
bool ExpectedPortPanel::Blinking() const {
    if (!last_) {
        return false;
    }
    for (std::uint8_t mask : last_->chip.blinking) {
        if (mask != 0) {
            return true;
        }
    }
    return false;
}

unsigned ExpectedPortPanel::Reasons(const ExpectedSnapshot& snapshot) {
    // Only the digits the chip has are looked at, so unknown segments at unused positions do not
    // raise the note.
    bool digitsUnknown = false;
    bool digitsAssumed = false;
    for (int p = 0; p < snapshot.chip.digitCount; ++p) {
        digitsUnknown = digitsUnknown || snapshot.unknownShown[static_cast<std::size_t>(p)] != 0;
        digitsAssumed = digitsAssumed || snapshot.assumedShown[static_cast<std::size_t>(p)] != 0;
    }
    // Assumed digits and assumed blinking give 2 | 4 = 6. All six bits together are 63, so the
    // starting value of shownReasons_ never matches and the first Show writes the note.
    return (digitsUnknown ? DigitsUnknown : 0U) | (digitsAssumed ? DigitsAssumed : 0U) |
           (snapshot.blinkAssumed ? BlinkAssumed : 0U) |
           (snapshot.mappingAssumed ? MappingAssumed : 0U) |
           (snapshot.decodeAssumed ? DecodeAssumed : 0U) |
           (snapshot.undefinedCommand ? UndefinedCommand : 0U);
}

QString ExpectedPortPanel::UnknownText(unsigned reasons) {
    const bool digitsUnknown = (reasons & DigitsUnknown) != 0;
    QStringList assumed;
    // The order here is the order in which the reasons are listed. DigitsUnknown is not among
    // them, because it gets a note of its own.
    const std::pair<unsigned, const char*> reasonTexts[] = {
        {DigitsAssumed, texts::UnknownDigits},       {BlinkAssumed, texts::UnknownBlinking},
        {MappingAssumed, texts::UnknownMapping},     {DecodeAssumed, texts::AssumedDecoding},
        {UndefinedCommand, texts::AssumedUndefined},
    };
    for (const auto& [reason, text] : reasonTexts) {
        if ((reasons & reason) != 0) {
            assumed << Tr(text);
        }
    }
    QStringList notes;
    if (digitsUnknown) {
        notes << Tr(texts::Unknown).arg(Tr(texts::UnknownDigits));
    }
    if (!assumed.isEmpty()) {
        notes << Tr(texts::Assumed).arg(assumed.join(Tr(texts::ListSeparator)));
    }
    // For 6 there is one note naming two assumptions; for 9 (DigitsUnknown and MappingAssumed)
    // there are two notes, two spaces apart; for 0 the text says that all is known.
    return notes.isEmpty() ? Tr(texts::AllKnown) : notes.join(QStringLiteral("  "));
}

}  // namespace expected
