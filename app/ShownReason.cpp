/*
 * Picks a reason's Chinese or English text by the default locale, decoding it as UTF-8.
 */
#include "app/ShownReason.h"

#include <QLocale>

QString ShownReason(const platform::Reason& reason) {
    const std::string& text =
        QLocale().language() == QLocale::Chinese ? reason.Chinese() : reason.English();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
