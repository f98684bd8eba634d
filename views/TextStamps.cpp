/*
 * Draws lines of text through a cache of finished pictures. A line whose key is known is copied
 * from its picture; any other is laid out once into a new image, copied from there and handed to
 * the cache. Pictures are made for one look, so SetLook comes before drawing and empties the cache
 * when the look changes.
 */
#include "views/TextStamps.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPoint>
#include <algorithm>

namespace views {

TextStamps::TextStamps(qsizetype budgetBytes) : pictures_(budgetBytes) {}

void TextStamps::SetLook(const QFont& font, int lineHeight, int ascent, const QColor& text,
                         const QColor& background) {
    if (font == font_ && lineHeight == lineHeight_ && ascent == ascent_ && text == text_ &&
        background == background_) {
        return;
    }
    pictures_.clear();
    font_ = font;
    lineHeight_ = std::max(lineHeight, 1);
    ascent_ = ascent;
    text_ = text;
    background_ = background;
    // Measured in the new font, since Corner and the picture's width both build on it.
    margin_ = QFontMetrics(font_).horizontalAdvance(QLatin1Char('0'));
}

QPoint TextStamps::Corner(QPoint at) const {
    return {at.x() - margin_, at.y() - ascent_};
}

bool TextStamps::DrawKnown(QPainter& painter, QPoint at, const QByteArray& key) {
    return DrawKnown(painter, at, 0, key);
}

void TextStamps::DrawNew(QPainter& painter, QPoint at, const QByteArray& key, const QString& text) {
    DrawNew(painter, at, 0, key, text);
}

// The phase goes unused here: it is already drawn into the picture, and the key tells phases
// apart.
bool TextStamps::DrawKnown(QPainter& painter, QPoint at, int, const QByteArray& key) {
    const QImage* picture = pictures_.object(key);
    if (picture == nullptr) {
        return false;
    }
    ++reused_;
    painter.drawImage(Corner(at), *picture);
    return true;
}

void TextStamps::Draw(QPainter& painter, QPoint at, const QByteArray& key, const QString& text) {
    if (!DrawKnown(painter, at, key)) {
        DrawNew(painter, at, key, text);
    }
}

void TextStamps::DrawNew(QPainter& painter, QPoint at, int phase, const QByteArray& key,
                         const QString& text) {
    // A margin on either side holds what a glyph draws beyond its advance (and the phase).
    const int width = QFontMetrics(font_).horizontalAdvance(text) + 2 * margin_ + 1;
    auto* picture = new QImage(width, lineHeight_, QImage::Format_ARGB32_Premultiplied);
    picture->fill(background_);
    {
        // Scoped so that this painter has ended before the image is copied.
        QPainter line(picture);
        line.setFont(font_);
        line.setPen(text_);
        line.drawText(QPointF(margin_ + phase / 64.0, ascent_), text);
    }
    // Drawn before the insert: from then on the cache owns the picture, and deletes it at once if
    // it alone exceeds the budget.
    painter.drawImage(Corner(at), *picture);
    // The key is copied: the caller's may point into memory it reuses.
    pictures_.insert(QByteArray(key.constData(), key.size()), picture,
                     static_cast<qsizetype>(picture->sizeInBytes()));
}

}  // namespace views
