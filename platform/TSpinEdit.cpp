#include "platform/TSpinEdit.h"

#include <QLineEdit>
#include <algorithm>

#include "platform/StrToInt.h"

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    lineEdit()->setText("0");
}

int TSpinEdit::Value() const {
    try {
        return StrToInt(text().toUtf8().toStdString());
    } catch (const EConvertError&) {
        return minValue_;
    }
}

void TSpinEdit::SetValue(int value) {
    lineEdit()->setText(QString::number(Bounded(value)));
}

int TSpinEdit::Bounded(int value) const {
    if (minValue_ == maxValue_) {
        return value;
    }
    if (value < minValue_) {
        return minValue_;
    }
    if (value > maxValue_) {
        return maxValue_;
    }
    return value;
}

void TSpinEdit::stepBy(int steps) {
    if (minValue_ == maxValue_) {
        return;  // no room to step in
    }
    // Widened, so a step from the far end of the int range cannot overflow.
    const long long stepped = static_cast<long long>(Value()) + steps;
    const long long inside =
        std::min<long long>(std::max<long long>(stepped, minValue_), maxValue_);
    SetValue(static_cast<int>(inside));
    selectAll();
}

TSpinEdit::StepEnabled TSpinEdit::stepEnabled() const {
    if (minValue_ == maxValue_) {
        return StepNone;
    }
    const int value = Value();
    StepEnabled enabled = StepNone;
    if (value < maxValue_) {
        enabled |= StepUpEnabled;
    }
    if (value > minValue_) {
        enabled |= StepDownEnabled;
    }
    return enabled;
}

// The user types digits and a sign only; whether the number fits the limits is settled when
// the edit loses the focus, so any such text is allowed while typing.
QValidator::State TSpinEdit::validate(QString& input, int&) const {
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        const bool digit = c >= '0' && c <= '9';
        const bool sign = (c == '-' || c == '+') && i == 0;
        if (!digit && !sign) {
            return QValidator::Invalid;
        }
    }
    return QValidator::Acceptable;
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    SetValue(Value());
    QAbstractSpinBox::focusOutEvent(event);
}
