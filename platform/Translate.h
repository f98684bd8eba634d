#pragma once

#include <QCoreApplication>
#include <QString>
#include <string>
#include <string_view>

// The program's texts are written in Chinese, in UTF-8, and marked where they are defined
// with QT_TRANSLATE_NOOP("vt441x", ...), so that lupdate collects them under one context;
// they are translated where they are shown, through Tr. Tr needs Qt Core only, so the
// libraries without widgets (the expected display's decoder) translate through it too.
namespace platform {

inline constexpr const char* TextContext = "vt441x";

// `utf8` in the language of the installed translation, or as it stands without one.
inline QString Tr(std::string_view utf8) {
    const std::string source(utf8);  // translate() reads up to the terminating zero
    return QCoreApplication::translate(TextContext, source.c_str());
}

// `text` as a control shows it: each "\n\r" pair (a line feed, then a carriage return) is one
// line break. The texts keep their pairs; only what is drawn changes.
QString Shown(const QString& text);

}  // namespace platform
