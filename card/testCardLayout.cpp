// Construction of a test card: every child control in creation order, at fixed positions
// (pixels from the top-left corner of its parent).
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "card/CardTexts.h"
#include "card/KeyIndicator.h"
#include "card/testCard.h"
#include "chip/ChipTables.h"
#include "platform/TImage.h"
#include "platform/TSpinEdit.h"
#include "platform/Translate.h"

namespace {

// Sizes a control keeps where the layout gives none.
constexpr int LineHeight = 21;  // edits, spin edits and lists: one text line
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int RadioHeight = 17;
// A radio button is 113 wide where it has the room; the format buttons stand closer, so each
// ends where the next begins (their texts need less than that).
constexpr int BinaryRadioWidth = 94 - 30;
constexpr int DecimalRadioWidth = 160 - 94;
constexpr int HexRadioWidth = 80;  // inside the frame of the command box
constexpr int PictureHeight = 105;

constexpr int KeySize = 45;
constexpr int KeyPitch = 55;  // a 10-pixel gap between keys
constexpr int KeyGridLeft = 35;
constexpr int KeyGridTop = 430;

QString Text(std::string_view utf8) {
    return platform::Tr(utf8);
}

QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top) {
    auto* label = new QLabel(parent);
    label->setText(text);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* text, int left, int top) {
    auto* button = new QPushButton(parent);
    button->setText(Text(text));
    button->setGeometry(left, top, ButtonWidth, ButtonHeight);
    return button;
}

QRadioButton* MakeRadio(QWidget* parent, const char* text, int left, int top, int width) {
    auto* radio = new QRadioButton(parent);
    radio->setText(Text(text));
    radio->setGeometry(left, top, width, RadioHeight);
    return radio;
}

QComboBox* MakeList(QWidget* parent, int left, int top, int width) {
    auto* list = new QComboBox(parent);  // not editable: the lists take no free text
    list->setGeometry(left, top, width, LineHeight);
    return list;
}

}  // namespace

TTestCard::TTestCard(QWidget* owner, RunnerRegistry& runners) : QGroupBox(owner), Runners(runners) {
    resize(CardWidth, CardHeight);
    CreateCommandBox();
    CreateLabels();
    CreateSpinEdits();
    CreateCommandControls();
    CreateButtons();
    CreateFormatRadios();
    CreateEntryControls();
    CreateLists();
    CreateKeyButtons();
    CreatePicture();
    OrderTabStops();
    NameControls();
}

void TTestCard::CreateCommandBox() {
    CommandBox = new QGroupBox(this);
    CommandBox->setTitle(Text(card::CommandBoxTitle));
    CommandBox->setGeometry(16, 280, 250, 140);
}

void TTestCard::CreateLabels() {
    ModelLabel = MakeLabel(this, Text(card::ModelText), 32, 138);
    NoChipSelectWarning = MakeLabel(this, Text(chip::NoChipSelectNote), 58, 158);
    NoChipSelectWarning->setVisible(false);
    DemoLabel = MakeLabel(this, Text(card::DemoText), 8, 196);
    LowestDigitLabel = MakeLabel(this, Text(card::UnsetCaption), 25, 220);
}

void TTestCard::CreateSpinEdits() {
    LowestDigitEdit = new TSpinEdit(this);
    LowestDigitEdit->setGeometry(90, 216, 45, LineHeight);
    WidthLabel = MakeLabel(this, Text(card::UnsetCaption), 150, 220);
    WidthEdit = new TSpinEdit(this);
    WidthEdit->setGeometry(200, 216, 45, LineHeight);
}

void TTestCard::CreateCommandControls() {
    RegisterLabel = MakeLabel(CommandBox, Text(card::RegisterText), 10, 30);
    DataLabel = MakeLabel(CommandBox, Text(card::DataText), 46, 55);
    SendButton = MakeButton(CommandBox, card::SendText, 84, 106);
    connect(SendButton, &QPushButton::clicked, this, [this] { SendClick(); });
}

void TTestCard::CreateButtons() {
    StopButton = MakeButton(this, card::StopText, 186, 248);
    connect(StopButton, &QPushButton::clicked, this, [this] { StopClick(); });
    StartButton = MakeButton(this, card::StartText, 104, 248);
    connect(StartButton, &QPushButton::clicked, this, [this] { StartClick(); });
}

// A format handler runs when its button becomes the checked one, by the user or by code, as
// a click on the button that is already checked changes nothing.
void TTestCard::CreateFormatRadios() {
    BinaryRadio = MakeRadio(CommandBox, card::BinaryText, 30, 76, BinaryRadioWidth);
    connect(BinaryRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            BinaryClick();
        }
    });
    DecimalRadio = MakeRadio(CommandBox, card::DecimalText, 94, 76, DecimalRadioWidth);
    connect(DecimalRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            DecimalClick();
        }
    });
    HexRadio = MakeRadio(CommandBox, card::HexText, 160, 76, HexRadioWidth);
    HexRadio->setChecked(true);  // before its handler is attached: it runs no handler
    connect(HexRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            HexClick();
        }
    });
    for (QRadioButton* radio : {BinaryRadio, DecimalRadio, HexRadio}) {
        connect(radio, &QRadioButton::toggled, this, [this] { FollowCheckedFormat(); });
    }
    FollowCheckedFormat();
}

void TTestCard::CreateEntryControls() {
    DataEdit = new QLineEdit(CommandBox);
    DataEdit->setGeometry(78, 52, 80, LineHeight);
    DataEdit->setText(Text(card::HexPrefix));
    // Return presses Send: the same path, so nothing is sent while Send is disabled.
    connect(DataEdit, &QLineEdit::returnPressed, SendButton, &QAbstractButton::click);
}

void TTestCard::CreateLists() {
    RegisterCombo = MakeList(CommandBox, 78, 28, 160);
    ModelCombo = MakeList(this, 62, 134, 120);
    connect(ModelCombo, &QComboBox::activated, this, [this](int) { ModelChange(); });
    DemoCombo = MakeList(this, 62, 192, 210);
    connect(DemoCombo, &QComboBox::activated, this, [this](int) { DemoChange(); });
}

// Row by row, so key i sits at row i / 4, column i % 4. Each shows the chip's word only.
void TTestCard::CreateKeyButtons() {
    for (int i = 0; i < static_cast<int>(KeyButtons.size()); ++i) {
        auto* key = new TKeyIndicator(this, i);
        key->setGeometry(KeyGridLeft + KeyPitch * (i % 4), KeyGridTop + KeyPitch * (i / 4), KeySize,
                         KeySize);
        KeyButtons[static_cast<std::size_t>(i)] = key;
    }
}

void TTestCard::CreatePicture() {
    PortPicture = new TImage(this);
    PortPicture->setGeometry(60, 20, 200, PictureHeight);
    PortPicture->SetProportional(true);
    PortPicture->setVisible(true);
    PortPicture->setEnabled(true);
}

void TTestCard::FitLabels() {
    for (QLabel* label : {ModelLabel, NoChipSelectWarning, DemoLabel, LowestDigitLabel, WidthLabel,
                          RegisterLabel, DataLabel}) {
        label->adjustSize();
    }
}

void TTestCard::changeEvent(QEvent* event) {
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange && ModelLabel != nullptr) {
        FitLabels();
    }
}
