#pragma once

#include <QGroupBox>
#include <array>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "bus/SpiBus.h"
#include "card/CardActions.h"
#include "demos/RunnerRegistry.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TImage;
class TKeyIndicator;
class TSpinEdit;
class TTests;

// The panel of one port: its connector picture, the chip model, a demonstration with its two
// settings and Start and Stop, a one-register write, and sixteen buttons showing the key word
// the chip returns with every command.
//
// The keyboard reaches every control but the key display, in the order they stand on the card
// (TabStops); Return in the data field presses Send. Every control has an accessible name and
// description in the window's language.
//
// Everything here runs on the user-interface thread. The card borrows the bus (Bind) and
// starts demonstration runners that free themselves; it registers them in the registry it was
// built with, so Stop never reaches one that has gone and they can all be ended before the
// bus goes (StopRunners here, or the registry's owner).
class TTestCard : public QGroupBox {
    Q_OBJECT
  public:
    static constexpr int CardWidth = 280;
    static constexpr int CardHeight = 650;

    // `runners`: where the runners the card starts are registered; it outlives the card.
    TTestCard(QWidget* owner, RunnerRegistry& runners);
    // Leaves running demonstrations alone (they are stopped first), but makes sure their end
    // no longer reaches this card.
    ~TTestCard() override;

    // Fills the register, model and demonstration lists and sets the spin edits for the first
    // model. Called once, when the main window is created.
    void FillLists();
    // Borrows the bus (null: none) and sets the port's chip select (1 or 2).
    void Bind(SpiBus* bus, std::int32_t chipSelect);
    // Shows a key word: button i is down while bit (i + 8) mod 16 is 0. A word equal to the
    // one shown changes nothing. The buttons show the chip's word only: a click changes none.
    void ShowKeys(std::uint16_t keys);
    // The controls the Tab key visits, in the order they stand on the card: top to bottom,
    // left to right. Of the three format buttons only the checked one is a tab stop.
    std::vector<QWidget*> TabStops() const;

    // Handlers of the card's controls; the lists' handlers run when the user picks an entry.
    void ModelChange();
    void DemoChange();
    void StartClick();
    void StopClick();
    void BinaryClick();
    void DecimalClick();
    void HexClick();
    void SendClick();
    // Writes one register of the port's chip, holding the bus lock only for the transfer,
    // then shows the key word the chip returned.
    void WriteRegister(std::uint8_t address, std::uint8_t data);
    // Who is told of the writes, starts and stops that reach the board (none by default).
    void SetActions(card::CardActions actions) { Actions = std::move(actions); }

    // Asks every runner of this card that still runs to stop and waits (running hand-overs)
    // until all have ended or `timeout` has passed. True when none runs any more.
    bool StopRunners(std::chrono::milliseconds timeout);
    // Runners started by this card that have not ended yet.
    std::size_t LiveRunnerCount() const { return Runners.CountOf(this); }

    QLabel* ModelLabel = nullptr;
    QLabel* DemoLabel = nullptr;
    QLabel* RegisterLabel = nullptr;
    QLabel* DataLabel = nullptr;
    QLabel* NoChipSelectWarning = nullptr;
    QLabel* LowestDigitLabel = nullptr;
    QLabel* WidthLabel = nullptr;
    TSpinEdit* LowestDigitEdit = nullptr;
    TSpinEdit* WidthEdit = nullptr;
    std::int32_t DataValue = 0;
    std::int32_t ChipSelect = 0;
    std::uint16_t LastKeys = 0xFFFF;
    SpiBus* Bus = nullptr;     // borrowed while bound; not owned
    TTests* Runner = nullptr;  // the runner last started, while it runs; not owned
    TImage* PortPicture = nullptr;
    QComboBox* ModelCombo = nullptr;
    QComboBox* DemoCombo = nullptr;
    QComboBox* RegisterCombo = nullptr;
    QLineEdit* DataEdit = nullptr;
    QRadioButton* BinaryRadio = nullptr;
    QRadioButton* DecimalRadio = nullptr;
    QRadioButton* HexRadio = nullptr;
    QPushButton* StartButton = nullptr;
    QPushButton* StopButton = nullptr;
    QPushButton* SendButton = nullptr;
    QGroupBox* CommandBox = nullptr;
    std::array<TKeyIndicator*, 16> KeyButtons{};

  protected:
    void changeEvent(QEvent* event) override;

  private:
    // Construction, in creation order (testCardLayout.cpp).
    void CreateCommandBox();
    void CreateLabels();
    void CreateSpinEdits();
    void CreateCommandControls();
    void CreateButtons();
    void CreateFormatRadios();
    void CreateEntryControls();
    void CreateLists();
    void CreateKeyButtons();
    void CreatePicture();
    // After construction: the tab order, the labels' buddies, the accessible texts.
    void OrderTabStops();
    void NameControls();
    // The checked format button is the group's tab stop; the others take the focus by a
    // click or the arrow keys, as radio buttons do.
    void FollowCheckedFormat();
    // Labels size themselves to their text, also after the font changes.
    void FitLabels();

    // Digit count of the selected model (0 while the model list is empty).
    int SelectedDigits() const;
    void ShowLowestDigit(bool shown);
    void ShowWidth(bool shown);
    void SetCaption(QLabel* label, const char* text);
    bool IsBound() const { return Bus != nullptr; }

    RunnerRegistry& Runners;
    card::CardActions Actions;
};
