/*
 * Gives the application a dark slate look made of the Fusion style, a palette and a style sheet
 * from a resource. The sheet is read first, and without one nothing is changed: the user is told
 * and the caller gets false.
 */
#include "app/SlateClassico.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyleFactory>

#include "platform/ShowMessage.h"
#include "platform/Translate.h"

namespace slate {
namespace {

QPalette SlatePalette() {
    const QColor window(0x3a, 0x42, 0x4c);
    const QColor base(0x2b, 0x31, 0x38);
    const QColor text(0xe6, 0xe9, 0xec);
    const QColor button(0x4a, 0x54, 0x60);
    const QColor highlight(0x5b, 0x8d, 0xb8);
    const QColor muted(0x8a, 0x93, 0x9c);

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xf4, 0xf1, 0xde));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::PlaceholderText, muted);
    // The bevel shades are derived from the button and base colours, so they follow a change of
    // either. lighter(140) multiplies the brightness by 1.4, darker(130) divides it by 1.3: the
    // button's 96 becomes about 134 for Light.
    p.setColor(QPalette::Light, button.lighter(140));
    p.setColor(QPalette::Midlight, button.lighter(115));
    p.setColor(QPalette::Mid, button.darker(130));
    p.setColor(QPalette::Dark, base.darker(130));
    p.setColor(QPalette::Shadow, Qt::black);
    // setColor without a group sets all the groups, so these Disabled colours must come after the
    // general ones or they would be overwritten.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, muted);
    }
    p.setColor(QPalette::Disabled, QPalette::Button, window);
    return p;
}

// In the window's language, as every box is.
constexpr const char* StyleMissingText =
    QT_TRANSLATE_NOOP("vt441x", "无法使用样式“%1”：它的样式表%2缺失或为空。使用默认外观。");

// An unreadable file and one with nothing but white space both give an empty string, which the
// caller treats as missing.
QString ReadStyleSheet(const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    return QString::fromUtf8(file.readAll()).trimmed();
}

}  // namespace

bool TrySetStyle(QApplication& app, const QString& resource) {
    const QString sheet = ReadStyleSheet(resource);
    if (sheet.isEmpty()) {
        platform::ShowError(platform::Tr(StyleMissingText).arg(StyleName, resource));
        return false;
    }
    // create returns null when there is no such style; the current style then stays, under the
    // same palette and sheet.
    if (QStyle* fusion = QStyleFactory::create("Fusion")) {
        app.setStyle(fusion);  // the application takes ownership
    }
    app.setPalette(SlatePalette());
    app.setStyleSheet(sheet);
    return true;
}

}  // namespace slate
