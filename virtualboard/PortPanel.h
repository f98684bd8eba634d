#pragma once

#include <QGroupBox>
#include <optional>

#include "chip/SimulatedChip.h"

class QComboBox;
class QLabel;

namespace views {
class SevenSegmentView;
class KeypadView;
class RegisterTable;
}  // namespace views

namespace virtualboard {

class VirtualBoard;

// One port of the virtual board ("接口1" or "接口2"): the chip's model, its digits, its
// keypad, its key line and its register values. Reads the chip only through snapshots, and
// changes a widget only where its part of the picture changed.
class PortPanel final : public QGroupBox {
    Q_OBJECT

  public:
    PortPanel(VirtualBoard& board, int port, QWidget* parent = nullptr);

    // Shows the chip as it is now; changes widgets only where the picture changed.
    void Refresh();

    // True when some segment blinks, so the picture changes without any change of the chip.
    bool Blinking() const;

    QComboBox* ModelCombo() const { return model_; }
    views::SevenSegmentView* Digits() const { return digits_; }
    views::KeypadView* Keypad() const { return keypad_; }
    views::RegisterTable* Registers() const { return registers_; }

  private:
    VirtualBoard& board_;
    const int port_;
    QComboBox* model_;
    views::SevenSegmentView* digits_;
    views::KeypadView* keypad_;
    QLabel* keyLine_;
    views::RegisterTable* registers_;
    std::optional<chip::ChipSnapshot> last_;
};

}  // namespace virtualboard
