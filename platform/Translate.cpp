#include "platform/Translate.h"

#include <QCoreApplication>
#include <string>

namespace platform {

QString Tr(std::string_view utf8) {
    const std::string source(utf8);  // translate() reads up to the terminating zero
    return QCoreApplication::translate(TextContext, source.c_str());
}

QString Shown(const QString& text) {
    QString shown = text;
    return shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
}

}  // namespace platform
