/*
 * Builds sixteen push buttons in a grid and passes each one's press and release on as KeyChanged
 * with the key's number, so a held key stays reported as down until released.
 */
#include "views/KeypadView.h"

#include <QGridLayout>
#include <QPushButton>

namespace views {

KeypadView::KeypadView(QWidget* parent) : QWidget(parent) {
    setObjectName("keypad");
    auto* grid = new QGridLayout(this);
    grid->setSpacing(4);
    for (int key = 0; key < 16; ++key) {
        auto* button = new QPushButton(QString::number(key), this);
        button->setObjectName(QStringLiteral("key%1").arg(key));
        button->setFixedSize(36, 30);
        // Clicking a key leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::pressed, this, [this, key] { emit KeyChanged(key, true); });
        connect(button, &QPushButton::released, this, [this, key] { emit KeyChanged(key, false); });
        grid->addWidget(button, key / 4, key % 4);
        keys_[static_cast<std::size_t>(key)] = button;
    }
}

}  // namespace views
