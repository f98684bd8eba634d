// Lines drawn from their pictures against the same lines drawn as text.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <vector>

#include "views/TextStamps.h"

using views::TextStamps;

namespace {

// The font must stay the first member: lineHeight and ascent are measured from it, and members are
// initialized in the order they are declared.
struct Look {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QColor text{20, 20, 20};
    QColor background{250, 250, 245};
    int lineHeight = QFontMetrics(font).lineSpacing();
    int ascent = QFontMetrics(font).ascent();
};

// The repeated "1b=27" gives the second drawing a key already seen, and the empty string covers a
// line with nothing to paint.
const std::vector<QString> Lines = {
    QStringLiteral("1b=27"), QStringLiteral("    1b 00  第0位显示寄存器: 亮段 a b c d e f"),
    QStringLiteral("按键字=12ab"), QStringLiteral("1b=27"), QStringLiteral("")};

// Each line at its own row, at a start that is not the image's edge, and once more scrolled
// half out of the image to the left.
QImage Drawn(const Look& look, bool fromStamps) {
    QImage image(700, look.lineHeight * static_cast<int>(Lines.size() + 1),
                 QImage::Format_ARGB32_Premultiplied);
    // Both ways of drawing start from the background that SetLook is given, so a difference
    // between the images can come only from how the text was drawn.
    image.fill(look.background);
    TextStamps stamps(1024 * 1024);
    stamps.SetLook(look.font, look.lineHeight, look.ascent, look.text, look.background);
    QPainter painter(&image);
    painter.setFont(look.font);
    painter.setPen(look.text);
    // Runs one pass beyond the last line: with five lines, rows 0 to 4 start at x 9, and row 5
    // draws Lines[1] again at x -40. The image is one row taller to hold it.
    for (std::size_t row = 0; row <= Lines.size(); ++row) {
        const bool scrolled = row == Lines.size();
        const QString& text = Lines[scrolled ? 1 : row];
        // The y is the baseline, as drawText expects, so the ascent is added to the top of the
        // row.
        const QPoint at(scrolled ? -40 : 9, look.lineHeight * static_cast<int>(row) + look.ascent);
        if (fromStamps) {
            const QByteArray key = text.toUtf8();
            stamps.Draw(painter, at, key, text);
        } else {
            painter.drawText(at, text);
        }
    }
    return image;
}

TEST(TextStamps, DrawWhatTheTextWouldDrawPixelForPixel) {
    const Look look;
    EXPECT_EQ(Drawn(look, true), Drawn(look, false));
}

// The first Draw makes the picture and the second finds it under the same key, so Reused() is 1.
// Changing just the background must then make that key unknown, or a line would keep its old
// colours.
TEST(TextStamps, MakeEachLinesPictureOnceAndAgainForANewLook) {
    Look look;
    TextStamps stamps(1024 * 1024);
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    stamps.SetLook(look.font, look.lineHeight, look.ascent, look.text, look.background);
    stamps.Draw(painter, QPoint(0, look.ascent), "a", QStringLiteral("a"));
    stamps.Draw(painter, QPoint(0, look.ascent), "a", QStringLiteral("a"));
    EXPECT_EQ(stamps.Reused(), 1);
    stamps.SetLook(look.font, look.lineHeight, look.ascent, look.text, QColor(0, 0, 0));
    EXPECT_FALSE(stamps.DrawKnown(painter, QPoint(0, look.ascent), "a"));
}

}  // namespace
