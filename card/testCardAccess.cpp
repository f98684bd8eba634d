// A test card as the keyboard and assistive technologies reach it: the tab order, the format
// buttons' one tab stop, the labels' buddies and every control's accessible name and
// description, in the window's language.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "card/AccessibleTexts.h"
#include "card/CardTexts.h"
#include "card/testCard.h"
#include "platform/TImage.h"
#include "platform/TSpinEdit.h"
#include "platform/Translate.h"

namespace {

void Describe(QWidget* control, const QString& name, const char* description) {
    control->setAccessibleName(name);
    control->setAccessibleDescription(platform::Tr(description));
}

// The label names its control for assistive technologies; its caption gets no mnemonic, as
// the captions stay as they are.
void Label(QLabel* label, QWidget* control, const char* name, const char* description) {
    label->setBuddy(control);
    Describe(control, platform::Tr(name), description);
}

}  // namespace

std::vector<QWidget*> TTestCard::TabStops() const {
    return {ModelCombo,    DemoCombo, LowestDigitEdit, WidthEdit,    StartButton, StopButton,
            RegisterCombo, DataEdit,  BinaryRadio,     DecimalRadio, HexRadio,    SendButton};
}

void TTestCard::OrderTabStops() {
    const std::vector<QWidget*> stops = TabStops();
    for (std::size_t i = 1; i < stops.size(); ++i) {
        setTabOrder(stops[i - 1], stops[i]);
    }
}

void TTestCard::FollowCheckedFormat() {
    for (QRadioButton* radio : {BinaryRadio, DecimalRadio, HexRadio}) {
        radio->setFocusPolicy(radio->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void TTestCard::NameControls() {
    PortPicture->setAccessibleName(platform::Tr(card::PictureName));
    Label(ModelLabel, ModelCombo, card::ModelText, card::ModelDescription);
    Label(DemoLabel, DemoCombo, card::DemoText, card::DemoDescription);
    // Named after the captions FillLists gives them; SetCaption renames them with the caption.
    Label(LowestDigitLabel, LowestDigitEdit, card::LowestDigitCaption,
          card::LowestDigitDescription);
    Label(WidthLabel, WidthEdit, card::DisplayWidthCaption, card::WidthDescription);
    Describe(StartButton, StartButton->text(), card::StartDescription);
    Describe(StopButton, StopButton->text(), card::StopDescription);
    Label(RegisterLabel, RegisterCombo, card::RegisterText, card::RegisterDescription);
    Label(DataLabel, DataEdit, card::DataText, card::DataDescription);
    Describe(BinaryRadio, BinaryRadio->text(), card::BinaryDescription);
    Describe(DecimalRadio, DecimalRadio->text(), card::DecimalDescription);
    Describe(HexRadio, HexRadio->text(), card::HexDescription);
    Describe(SendButton, SendButton->text(), card::SendDescription);
}
