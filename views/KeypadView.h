#pragma once

#include <QWidget>
#include <array>

class QPushButton;

namespace views {

// The 4 x 4 keypad of a chip: key k at row k / 4, column k % 4, captioned with its number.
// A key is pressed while the mouse holds it down.
class KeypadView final : public QWidget {
    Q_OBJECT

  public:
    explicit KeypadView(QWidget* parent = nullptr);
    QPushButton* Key(int key) const { return keys_[static_cast<std::size_t>(key)]; }

  signals:
    void KeyChanged(int key, bool pressed);

  private:
    std::array<QPushButton*, 16> keys_{};
};

}  // namespace views
