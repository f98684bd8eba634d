/*
 * Shows one port's snapshot in a group box of labels, a digit view and a register table. Show
 * compares each snapshot with the stored one, returns early if the picture is the same, and
 * otherwise stores it and updates the widgets. Blinking answers from that stored snapshot.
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

// Leaves out blinkUnknown and mappingUnknown because ExpectedChip derives them from `known`, which
// is compared. A new field that the panel shows must be added here or derive from one compared, or
// Show will skip its changes.
bool SamePicture(const ExpectedSnapshot& a, const ExpectedSnapshot& b) {
    return a.chip.model == b.chip.model && a.chip.shown == b.chip.shown &&
           a.chip.registers == b.chip.registers && a.known == b.known &&
           a.unknownShown == b.unknownShown && a.unknownSegments == b.unknownSegments &&
           a.keyWordKnown == b.keyWordKnown && a.keyWord == b.keyWord;
}

}  // namespace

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
    // Worked out before last_ is overwritten; afterwards the two models would always be equal.
    const bool modelChanged = !last_ || last_->chip.model != snapshot.chip.model;
    last_ = snapshot;
    if (modelChanged) {
        const std::string_view name =
            chip::ModelNames[static_cast<std::size_t>(snapshot.chip.model)];
        model_->setText(Tr(texts::Model).arg(Tr(name.data())));
    }
    digits_->SetPicture(snapshot.chip);
    digits_->SetUnknown(snapshot.unknownShown);
    // A label laid out again only when its text changes, not with every picture.
    const QString unknown = UnknownText(snapshot);
    if (unknown != unknown_->text()) {
        unknown_->setText(unknown);
    }
    // A digit register counts as known only when all its segments are.
    views::RegisterTable::Known known = snapshot.known;
    // Digit registers have their position as address, so this replaces their entries in `known`. A
    // digit set through the group or decode register becomes known without a write to its own
    // address, and one that lost a single segment becomes unknown.
    for (std::size_t p = 0; p < snapshot.unknownSegments.size(); ++p) {
        known[p] = snapshot.unknownSegments[p] == 0;
    }
    registers_->SetValues(snapshot.chip.registers, snapshot.keyWord);
    registers_->SetKnown(known, snapshot.keyWordKnown);
}

// False until the first snapshot arrives.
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

QString ExpectedPortPanel::UnknownText(const ExpectedSnapshot& snapshot) const {
    QStringList unknown;
    // Goes by the positions the model has and the registers they show, so an unknown register that
    // is not on display adds no note. One unknown digit is enough, and the break keeps the note
    // from repeating.
    for (int p = 0; p < snapshot.chip.digitCount; ++p) {
        if (snapshot.unknownShown[static_cast<std::size_t>(p)] != 0) {
            unknown << Tr(texts::UnknownDigits);
            break;
        }
    }
    if (snapshot.blinkUnknown) {
        unknown << Tr(texts::UnknownBlinking);
    }
    if (snapshot.mappingUnknown) {
        unknown << Tr(texts::UnknownMapping);
    }
    return unknown.isEmpty() ? Tr(texts::AllKnown)
                             : Tr(texts::Unknown).arg(unknown.join(Tr(texts::ListSeparator)));
}

}  // namespace expected
