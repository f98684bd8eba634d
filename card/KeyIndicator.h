#pragma once

#include <QToolButton>

// One key of the key display: it shows whether the chip reports the key pressed, and nothing
// else sets it. The mouse and the keyboard cannot change it (a click would show a state the
// chip never reported); the card sets it from the chip's key word.
//
// Assistive technologies see an indicator (not a button or a check box) named with its key
// number and its state, in the window's language; the name follows every change.
class TKeyIndicator : public QToolButton {
    Q_OBJECT
  public:
    // `key`: the number shown on the indicator, 0 to 15.
    TKeyIndicator(QWidget* parent, int key);

    int Key() const { return key_; }
    bool Pressed() const { return isChecked(); }
    void SetPressed(bool pressed);

  protected:
    // No point of the indicator takes a click, so a press never reaches the button's toggle.
    bool hitButton(const QPoint& pos) const override;
    void nextCheckState() override;

  private:
    void Describe();

    int key_;
};
