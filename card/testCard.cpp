// A test card's behaviour apart from the register write: the lists, the model and
// demonstration choice, Start and Stop with the runners they start, binding, the key display.
#include "card/testCard.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "card/CardTexts.h"
#include "card/KeyIndicator.h"
#include "chip/ChipTables.h"
#include "demos/tests.h"
#include "platform/MainThread.h"
#include "platform/ShowMessage.h"
#include "platform/TSpinEdit.h"
#include "platform/Translate.h"

namespace {

// Demonstrations whose settings the card shows or bounds.
enum Demo : int {
    DecCount = 0,
    DecCountZeros = 1,
    HexCount = 2,
    SegmentAddress = 4,
    DigitBlink = 6,
    DateTime = 8,
};

constexpr int HexCountWidth = 4;  // the hexadecimal count shows four digits at most
constexpr int DefaultWidth = 3;

template <std::size_t N>
void Refill(QComboBox* list, const std::array<std::string_view, N>& entries) {
    list->clear();
    for (std::string_view entry : entries) {
        list->addItem(platform::Tr(entry));
    }
    list->setCurrentIndex(0);
}

}  // namespace

TTestCard::~TTestCard() {
    // A runner still registered has not run its end yet; it must not reach a card that is gone.
    Runners.Forget(this);
}

void TTestCard::FillLists() {
    Refill(RegisterCombo, chip::RegisterNames);
    Refill(ModelCombo, chip::ModelNames);
    Refill(DemoCombo, chip::DemoNames);
    const int digits = SelectedDigits();
    SetCaption(LowestDigitLabel, card::LowestDigitCaption);
    LowestDigitEdit->SetMaxValue(digits - 1);
    SetCaption(WidthLabel, card::DisplayWidthCaption);
    WidthEdit->SetMaxValue(digits);
    WidthEdit->SetMinValue(1);
    WidthEdit->SetValue(DefaultWidth);
}

void TTestCard::Bind(SpiBus* bus, std::int32_t chipSelect) {
    Bus = bus;
    ChipSelect = chipSelect;
}

void TTestCard::ShowKeys(std::uint16_t keys) {
    if (keys == LastKeys) {
        return;
    }
    LastKeys = keys;
    for (std::size_t i = 0; i < KeyButtons.size(); ++i) {
        const int bit = chip::ReplyBitOfKey(static_cast<int>(i));
        KeyButtons[i]->SetPressed(((keys >> bit) & 1U) == 0);
    }
}

void TTestCard::ModelChange() {
    const int model = ModelCombo->currentIndex();
    const bool noChipSelect = model >= 0 && model < static_cast<int>(chip::ModelNames.size()) &&
                              !chip::ModelHasChipSelect[static_cast<std::size_t>(model)];
    NoChipSelectWarning->setVisible(noChipSelect);
    DemoChange();
}

// Shows the settings the chosen demonstration reads and bounds them by the model's digits.
void TTestCard::DemoChange() {
    const int digits = SelectedDigits();
    switch (DemoCombo->currentIndex()) {
        case DecCount:
        case DecCountZeros:
            ShowLowestDigit(true);
            SetCaption(LowestDigitLabel, card::LowestDigitCaption);
            LowestDigitEdit->SetMaxValue(digits - 1);
            ShowWidth(true);
            SetCaption(WidthLabel, card::DisplayWidthCaption);
            WidthEdit->SetMaxValue(digits - LowestDigitEdit->Value());
            WidthEdit->SetValue(DefaultWidth);
            break;
        case HexCount:
            ShowLowestDigit(true);
            SetCaption(LowestDigitLabel, card::LowestDigitCaption);
            LowestDigitEdit->SetMaxValue(digits - 1);
            ShowWidth(true);
            SetCaption(WidthLabel, card::DisplayWidthCaption);
            WidthEdit->SetMaxValue(HexCountWidth);
            WidthEdit->SetValue(HexCountWidth);
            break;
        case SegmentAddress:
            ShowLowestDigit(false);
            ShowWidth(true);
            SetCaption(WidthLabel, card::DemoWidthCaption);
            WidthEdit->SetMaxValue(digits);
            WidthEdit->SetValue(digits);
            break;
        case DigitBlink:
            ShowLowestDigit(false);
            ShowWidth(false);
            WidthEdit->SetMaxValue(digits);
            WidthEdit->SetValue(digits);
            break;
        case DateTime:  // captions and the lowest position as the last choice left them
            ShowLowestDigit(true);
            ShowWidth(true);
            WidthEdit->SetMaxValue(digits);
            WidthEdit->SetValue(digits);
            break;
        default:  // 3, 5, 7 or nothing chosen: no setting to show
            ShowLowestDigit(false);
            ShowWidth(false);
            break;
    }
}

void TTestCard::StartClick() {
    const int demo = DemoCombo->currentIndex();
    if (demo < 0) {
        platform::ShowMessage(platform::Tr(card::SelectDemoMessage));
        return;
    }
    if (!IsBound()) {
        return;  // no bus to run on yet
    }
    auto* runner =
        new TTests(false, *Bus, ChipSelect, demo, LowestDigitEdit->Value(), WidthEdit->Value());
    // The runner's end is handed to this thread, so it cannot run before this is set.
    Runners.Add(runner, this, [this, runner] {
        if (Runner == runner) {
            Runner = nullptr;
        }
    });
    Runner = runner;
    StartButton->setEnabled(false);
    if (Actions.demoStarted) {
        Actions.demoStarted(demo, LowestDigitEdit->Value(), WidthEdit->Value());
    }
}

void TTestCard::StopClick() {
    if (Runner != nullptr && Runners.Contains(Runner)) {
        // A second Stop before the runner has ended stops nothing more.
        const bool stopping = !Runner->Terminated();
        Runner->Terminate();
        if (stopping && Actions.demoStopped) {
            Actions.demoStopped();
        }
    }
    StartButton->setEnabled(true);
}

bool TTestCard::StopRunners(std::chrono::milliseconds timeout) {
    return Runners.Stop(this, std::chrono::steady_clock::now() + timeout);
}

int TTestCard::SelectedDigits() const {
    const int model = ModelCombo->currentIndex();
    if (model < 0 || model >= static_cast<int>(chip::ModelDigits.size())) {
        return 0;
    }
    return chip::ModelDigits[static_cast<std::size_t>(model)];
}

void TTestCard::ShowLowestDigit(bool shown) {
    LowestDigitLabel->setVisible(shown);
    LowestDigitEdit->setVisible(shown);
}

void TTestCard::ShowWidth(bool shown) {
    WidthLabel->setVisible(shown);
    WidthEdit->setVisible(shown);
}

// A spin edit is named after the caption it stands beside, which changes with the choice.
void TTestCard::SetCaption(QLabel* label, const char* text) {
    label->setText(platform::Tr(text));
    label->adjustSize();
    if (QWidget* control = label->buddy()) {
        control->setAccessibleName(label->text());
    }
}
