#pragma once

#include <QCache>
#include <QPixmap>
#include <QWidget>
#include <array>
#include <cstdint>

#include "chip/SimulatedChip.h"

class QPainter;

namespace views {

// A row of sixteen seven-segment digits with decimal points, position 0 on the right: lit
// segments bright, dark ones dim, positions beyond the digit count as an empty outline, and
// segments whose state is not known (SetUnknown) dark under a dashed outline, and segments
// whose state is only assumed (SetAssumed) in that state under a hatch.
// It draws what it is given (segment bytes, 0 bit = lit) and knows nothing of where they
// come from: a chip's snapshot, or a picture worked out from the transfers. Segments can be
// highlighted (SetHighlighted: a bright outline over them), to show what just changed.
//
// Cheap under traffic: a new picture repaints only the digits that changed, and each digit
// is a picture of its segment byte drawn once per cell size and then copied, a cell with
// marks over its digit likewise, once for each combination of digit and marks.
class SevenSegmentView final : public QWidget {
    Q_OBJECT

  public:
    using Digits = std::array<std::uint8_t, chip::PositionCount>;

    explicit SevenSegmentView(QWidget* parent = nullptr);

    // Shows `digits` on the first `digitCount` positions; repaints only what differs.
    void SetDigits(const Digits& digits, int digitCount);
    // The picture of a chip's snapshot, blinking segments in their present phase.
    void SetPicture(const chip::ChipSnapshot& snapshot) {
        SetDigits(snapshot.shown, snapshot.digitCount);
    }

    // Per position, the segments whose state is not known (a 1 bit each); none by default.
    // They are drawn dark, whatever `digits` says, under a dashed outline.
    void SetUnknown(const Digits& unknown);
    // Per position, the segments whose state is only assumed; none by default. They are drawn
    // as `digits` says, hatched.
    void SetAssumed(const Digits& assumed);
    // Per position, the segments to highlight; none by default. Drawn as they are, under a
    // bright outline.
    void SetHighlighted(const Digits& highlighted);

    std::uint8_t ShownAt(int position) const { return shown_[static_cast<std::size_t>(position)]; }
    std::uint8_t UnknownAt(int position) const {
        return unknown_[static_cast<std::size_t>(position)];
    }
    std::uint8_t AssumedAt(int position) const {
        return assumed_[static_cast<std::size_t>(position)];
    }
    std::uint8_t HighlightedAt(int position) const {
        return highlighted_[static_cast<std::size_t>(position)];
    }
    int DigitCount() const { return digitCount_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Repaints the positions whose marks (unknown or assumed segments) change.
    void SetMarks(Digits& marks, const Digits& next);
    QRect CellRect(int position) const;
    const QPixmap& CellPicture(int position);
    // Whether a position has unknown, assumed or highlighted segments.
    bool Marked(int position) const;
    // The picture of such a cell of `size`: its digit with the marks over it.
    const QPixmap& MarkedPicture(int position, QSize size);
    QPixmap Draw(std::uint8_t segments, bool absent) const;
    void PaintUnknown(QPainter& painter, const QRect& cell, std::uint8_t unknown) const;
    void PaintAssumed(QPainter& painter, const QRect& cell, std::uint8_t assumed) const;
    void PaintHighlighted(QPainter& painter, const QRect& cell, std::uint8_t highlighted) const;
    static void Outline(QPainter& painter, const QRect& cell, std::uint8_t segments);

    Digits shown_{};
    Digits unknown_{};
    Digits assumed_{};
    Digits highlighted_{};
    int digitCount_ = chip::PositionCount;
    // Drawn on first use for the present cell size: one per segment byte, and the outline.
    std::array<QPixmap, 256> digitPictures_;
    QPixmap absentPicture_;
    QCache<quint64, QPixmap> markedPictures_;  // by cell width, digit and marks
    QPixmap oversized_;
};

}  // namespace views
