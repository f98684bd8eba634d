#pragma once

#include <QByteArray>
#include <QCache>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <QPoint>

class QPainter;

namespace views {

// Pictures of lines of text, each drawn once (laid out, shaped and rasterized) and copied at
// every paint after: a view whose lines come back again and again (a register's value, a
// command's meaning) pays for the text once. A picture is one row of the view, the line over
// its background, so it is copied, not blended; it is pixel for pixel what drawing the text
// there would give. The newest pictures are kept up to a number of bytes; a change of font
// or colours forgets them all.
class TextStamps {
  public:
    // `budgetBytes`: the pictures kept together take at most this much memory.
    explicit TextStamps(qsizetype budgetBytes);

    // The look of every line: its font, the row's height and ascent, the colours.
    void SetLook(const QFont& font, int lineHeight, int ascent, const QColor& text,
                 const QColor& background);
    // Draws `key`'s line with its baseline's start at `at` from its picture, if one was made;
    // false if not. `key` is the line's text in any one encoding.
    bool DrawKnown(QPainter& painter, QPoint at, const QByteArray& key);
    // Draws `text` there and keeps its picture under `key`.
    void DrawNew(QPainter& painter, QPoint at, const QByteArray& key, const QString& text);
    // Either of the two.
    void Draw(QPainter& painter, QPoint at, const QByteArray& key, const QString& text);
    // The same for a line whose start is `phase` 64ths of a pixel right of `at` (behind text
    // of another width): its picture holds the line drawn there, and is copied to whole
    // pixels. `key` must tell the phase apart as it tells the text.
    bool DrawKnown(QPainter& painter, QPoint at, int phase, const QByteArray& key);
    void DrawNew(QPainter& painter, QPoint at, int phase, const QByteArray& key,
                 const QString& text);
    // Lines drawn from a picture already made (tests).
    long Reused() const { return reused_; }

  private:
    QPoint Corner(QPoint at) const;  // of the picture whose line starts at `at`

    QCache<QByteArray, QImage> pictures_;
    QFont font_;
    QColor text_;
    QColor background_;
    int lineHeight_ = 1;
    int ascent_ = 0;
    int margin_ = 0;  // room left of the line's start, for a glyph that reaches before it
    long reused_ = 0;
};

}  // namespace views
