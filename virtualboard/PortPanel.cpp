/*
 * Builds one port's group of widgets and keeps them in step with its simulated chip. User input
 * goes straight to the board through two connections, the model combo and the keypad. The other
 * direction is Refresh, which takes a snapshot, compares it with the last one shown and updates
 * the widgets. That kept snapshot also answers Blinking.
 */
#include "virtualboard/PortPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "chip/ChipTables.h"
#include "platform/Translate.h"
#include "views/KeypadView.h"
#include "views/RegisterTable.h"
#include "views/SevenSegmentView.h"
#include "virtualboard/VirtualBoard.h"

namespace virtualboard {
namespace {

bool SamePicture(const chip::ChipSnapshot& a, const chip::ChipSnapshot& b) {
    return a.model == b.model && a.shown == b.shown && a.registers == b.registers &&
           a.keyLine == b.keyLine && a.keyWord == b.keyWord;
}

}  // namespace

PortPanel::PortPanel(VirtualBoard& board, int port, QWidget* parent)
    : QGroupBox(port == 1 ? tr("接口1") : tr("接口2"), parent), board_(board), port_(port) {
    setObjectName(QStringLiteral("port%1").arg(port));

    model_ = new QComboBox(this);
    model_->setObjectName("modelCombo");
    for (std::string_view name : chip::ModelNames) {
        model_->addItem(platform::Tr(name));
    }
    // Chosen before the signal is connected, so filling the combo does not reach the board as a
    // model change.
    model_->setCurrentIndex(board_.Snapshot(port_).model);
    connect(model_, &QComboBox::currentIndexChanged, this,
            [this](int index) { board_.SetChipModel(port_, index); });

    digits_ = new views::SevenSegmentView(this);
    keypad_ = new views::KeypadView(this);
    connect(keypad_, &views::KeypadView::KeyChanged, this,
            [this](int key, bool pressed) { board_.SetKey(port_, key, pressed); });

    keyLine_ = new QLabel(this);
    registers_ = new views::RegisterTable(this);

    auto* modelRow = new QHBoxLayout;
    modelRow->addWidget(new QLabel(tr("型号"), this));
    modelRow->addWidget(model_, 1);
    modelRow->addWidget(keyLine_);

    auto* lower = new QHBoxLayout;
    lower->addWidget(keypad_, 0, Qt::AlignTop);
    lower->addWidget(registers_, 1, Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(modelRow);
    layout->addWidget(digits_);
    layout->addLayout(lower);
    // No snapshot is kept yet, so this first call fills in all the widgets.
    Refresh();
}

void PortPanel::Refresh() {
    const chip::ChipSnapshot snapshot = board_.Snapshot(port_);
    if (last_ && SamePicture(*last_, snapshot)) {
        return;
    }
    // Must be worked out before last_ is overwritten below; the first refresh counts as a move, so
    // the label gets its text.
    const bool keyLineMoved = !last_ || last_->keyLine != snapshot.keyLine;
    last_ = snapshot;
    digits_->SetPicture(snapshot);
    if (model_->currentIndex() != snapshot.model) {
        // Without the blocker, following a model changed elsewhere would send it back to the board
        // through SetChipModel.
        const QSignalBlocker quiet(model_);
        model_->setCurrentIndex(snapshot.model);
    }
    if (keyLineMoved) {
        keyLine_->setText(snapshot.keyLine ? tr("按键线：高") : tr("按键线：低"));
    }
    registers_->SetValues(snapshot.registers, snapshot.keyWord);
}

bool PortPanel::Blinking() const {
    if (!last_) {
        return false;
    }
    for (std::uint8_t mask : last_->blinking) {
        if (mask != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace virtualboard
