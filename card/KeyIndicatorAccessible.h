#pragma once

#include <QAccessibleWidget>

class QObject;
class QString;

// What assistive technologies see of a TKeyIndicator: an indicator with the key's name and
// description, checked while the key is reported pressed, read-only and without actions.
class KeyIndicatorAccessible : public QAccessibleWidget {
  public:
    explicit KeyIndicatorAccessible(QWidget* indicator);

    QAccessible::State state() const override;
    QStringList actionNames() const override;

    // Qt's accessibility factory: the interface of a TKeyIndicator, null for any other object.
    static QAccessibleInterface* Create(const QString& className, QObject* object);
    // Makes Qt ask Create before its own interfaces; installing it again changes nothing.
    static void Install();
};
