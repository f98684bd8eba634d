#include "card/KeyIndicatorAccessible.h"

#include <QAbstractButton>

#include "card/KeyIndicator.h"

KeyIndicatorAccessible::KeyIndicatorAccessible(QWidget* indicator)
    : QAccessibleWidget(indicator, QAccessible::Indicator) {}

QAccessible::State KeyIndicatorAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.checked = static_cast<const QAbstractButton*>(widget())->isChecked();
    state.readOnly = true;
    return state;
}

// The chip alone sets the key: nothing for a screen reader to press or toggle.
QStringList KeyIndicatorAccessible::actionNames() const {
    return {};
}

QAccessibleInterface* KeyIndicatorAccessible::Create(const QString& /*className*/,
                                                     QObject* object) {
    auto* indicator = qobject_cast<TKeyIndicator*>(object);
    return indicator != nullptr ? new KeyIndicatorAccessible(indicator) : nullptr;
}

void KeyIndicatorAccessible::Install() {
    QAccessible::installFactory(&KeyIndicatorAccessible::Create);  // a second time adds nothing
}
