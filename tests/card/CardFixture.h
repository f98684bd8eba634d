#pragma once

#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstdint>
#include <ostream>

#include "app/Language.h"

#include "card/KeyIndicator.h"
#include "card/testCard.h"
#include "platform/TImage.h"
#include "platform/TSpinEdit.h"

// Keys shown down, as a mask: bit i set while KeyButtons[i] is down.
inline std::uint16_t DownMask(const TTestCard& card) {
    std::uint16_t mask = 0;
    for (std::size_t i = 0; i < card.KeyButtons.size(); ++i) {
        if (card.KeyButtons[i]->isChecked()) {
            mask = static_cast<std::uint16_t>(mask | (1U << i));
        }
    }
    return mask;
}

// The window's font: the Chinese texts need room in it.
inline QFont CjkFont() {
    QFont font("Noto Sans CJK SC");
    font.setPixelSize(11);
    return font;
}

// Names the language in a case's name and where a case fails. In the namespace of Language,
// where the test's printer looks.
inline void PrintTo(Language language, std::ostream* out) {
    *out << (language == Language::English ? "English" : "Chinese");
}
