#pragma once

#include <QGroupBox>
#include <array>
#include <cstdint>
#include <optional>

#include "expected/ExpectedChip.h"

class QLabel;

namespace views {
class RegisterTable;
class SevenSegmentView;
}  // namespace views

namespace expected {

// One port of the expected display ("接口1" or "接口2"): the model chosen on its card, the
// digits the chip should show (segments not known as a dashed outline), which settings the
// picture cannot know yet, the registers as last written ("??" for unknown) and the key
// word last read, with the virtual board's digit view and register table. Shows the
// snapshot it is given; changes widgets only where it changed. The segments a command just
// changed can be highlighted (Highlight), from two snapshots (Changed).
class ExpectedPortPanel final : public QGroupBox {
    Q_OBJECT

  public:
    ExpectedPortPanel(int port, QWidget* parent = nullptr);

    void Show(const ExpectedSnapshot& snapshot);
    // Outlines `segments` (per position) over the digits; none to let go.
    void Highlight(const std::array<std::uint8_t, chip::PositionCount>& segments);
    // The segments whose drawn state differs from `before` to `after`: lit or dark, or known
    // where they were not (what the LEDs should have just done), on `after`'s digits.
    static std::array<std::uint8_t, chip::PositionCount> Changed(const ExpectedSnapshot& before,
                                                                 const ExpectedSnapshot& after);
    // True when some segment blinks, so the picture changes with time alone.
    bool Blinking() const;

    views::SevenSegmentView* Digits() const { return digits_; }
    views::RegisterTable* Registers() const { return registers_; }
    QLabel* UnknownNote() const { return unknown_; }

  private:
    // What the note under the digits says, a bit each.
    enum Reason : unsigned {
        DigitsUnknown = 1,
        DigitsAssumed = 2,
        BlinkAssumed = 4,
        MappingAssumed = 8,
        DecodeAssumed = 16,
        UndefinedCommand = 32,
    };
    static unsigned Reasons(const ExpectedSnapshot& snapshot);
    static QString UnknownText(unsigned reasons);

    QLabel* model_;
    views::SevenSegmentView* digits_;
    QLabel* unknown_;
    views::RegisterTable* registers_;
    std::optional<ExpectedSnapshot> last_;
    unsigned shownReasons_ = ~0U;  // what the note says: none yet
};

}  // namespace expected
