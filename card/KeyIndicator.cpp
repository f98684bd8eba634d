#include "card/KeyIndicator.h"

#include "card/AccessibleTexts.h"
#include "card/KeyIndicatorAccessible.h"
#include "platform/Translate.h"

TKeyIndicator::TKeyIndicator(QWidget* parent, int key) : QToolButton(parent), key_(key) {
    KeyIndicatorAccessible::Install();
    setText(QString::number(key));
    setCheckable(true);  // a pressed key shows as checked
    setChecked(false);
    setFocusPolicy(Qt::NoFocus);  // nothing to do from the keyboard: no tab stop
    setAccessibleDescription(platform::Tr(card::KeyDescription));
    Describe();
    connect(this, &QAbstractButton::toggled, this, [this] { Describe(); });
}

void TKeyIndicator::SetPressed(bool pressed) {
    setChecked(pressed);
}

bool TKeyIndicator::hitButton(const QPoint& /*pos*/) const {
    return false;
}

// A click, by the mouse or by code, leaves the state the chip reported.
void TKeyIndicator::nextCheckState() {}

void TKeyIndicator::Describe() {
    const char* name = isChecked() ? card::KeyPressedName : card::KeyReleasedName;
    setAccessibleName(platform::Tr(name).arg(key_));
}
