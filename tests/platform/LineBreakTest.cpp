// A text's "\n\r" pairs: each is one line break where a label or a message box shows it, and
// the text handed on stays as it is written.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include "platform/ShowMessage.h"
#include "platform/Translate.h"

namespace {

TEST(LineBreaks, EachPairIsOneBreak) {
    const std::pair<const char*, const char*> rows[] = {
        {"a\n\rb", "a\nb"},         {"a\n\r\n\rb\n\r", "a\n\nb\n"},
        {"a\r\nb", "a\r\nb"},  // the other order is no pair of ours
        {"a\n\n\r\rb", "a\n\n\rb"}, {"", ""},
    };
    for (const auto& [text, shown] : rows) {
        EXPECT_EQ(platform::Shown(QString::fromUtf8(text)), QString::fromUtf8(shown)) << text;
    }
}

// The box ShowMessage opens: its text, read while it is open, then closed with OK.
QString TextOfMessageBox(const QString& text) {
    QString seen;
    QTimer::singleShot(0, [&seen] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) {
                seen = box->text();
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    platform::ShowMessage(text);
    return seen;
}

int LinesShown(const QString& text) {
    QLabel label(text);
    return label.sizeHint().height() / label.fontMetrics().lineSpacing();
}

TEST(LineBreaks, AMessageBoxAndALabelShowEachPairAsOneBreak) {
    const QString text = QString::fromUtf8("一\n\r\n\r二\n\r三");
    EXPECT_EQ(TextOfMessageBox(text), QString::fromUtf8("一\n\n二\n三"));
    EXPECT_EQ(LinesShown(text), LinesShown(QString::fromUtf8("一\n\n二\n三")));
    EXPECT_EQ(LinesShown(text), 4);

    QString captured;
    const platform::ScopedMessageCapture capture([&](const QString& t) { captured = t; });
    platform::ShowMessage(text);
    EXPECT_EQ(captured, text);  // the text itself keeps its pairs
}

}  // namespace
