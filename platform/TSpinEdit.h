#pragma once

#include <QAbstractSpinBox>

// An integer spin edit whose text is its state: the limits and the value are kept apart, so a
// limit set after the value leaves the value as it was, and a text that is not a number reads
// as the minimum.
//
// - Both limits start at 0 and the text at "0".
// - SetValue stores the value brought into the limits when the limits differ, and stores it
//   unchanged when they are equal.
// - Setting a limit does not change the present value.
// - Value converts the present text (StrToInt) and gives MinValue when it is not a number.
// - A value typed by the user is brought into the limits when the edit loses the focus; the
//   up and down arrows step by one within the limits.
class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
  public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    int MinValue() const { return minValue_; }
    void SetMinValue(int value) { minValue_ = value; }
    int MaxValue() const { return maxValue_; }
    void SetMaxValue(int value) { maxValue_ = value; }

    int Value() const;
    void SetValue(int value);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

  protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    // The value brought into the limits; unchanged when the limits are equal.
    int Bounded(int value) const;

    int minValue_ = 0;
    int maxValue_ = 0;
};
