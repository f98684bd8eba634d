/*
 * Rewrites a copy; a carriage return without a line feed before it stays.
 */
#include "platform/Translate.h"

namespace platform {

QString Shown(const QString& text) {
    QString shown = text;
    return shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
}

}  // namespace platform
