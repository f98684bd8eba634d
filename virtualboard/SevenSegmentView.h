#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

#include "virtualboard/SimulatedChip.h"

namespace virtualboard {

// A row of sixteen seven-segment digits with decimal points, position 0 on the right, drawn
// from a chip snapshot: lit segments bright, dark ones dim, positions the model lacks as an
// empty outline. Blinking needs nothing of its own here: the snapshot already shows each
// blinking segment in its present phase.
class SevenSegmentView final : public QWidget {
    Q_OBJECT

  public:
    explicit SevenSegmentView(QWidget* parent = nullptr);

    // Takes the picture of a snapshot; repaints only when it differs from the one shown.
    void SetPicture(const ChipSnapshot& snapshot);
    std::uint8_t ShownAt(int position) const { return shown_[static_cast<std::size_t>(position)]; }
    int DigitCount() const { return digitCount_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void PaintDigit(class QPainter& painter, const QRectF& cell, std::uint8_t segments) const;
    void PaintAbsent(class QPainter& painter, const QRectF& cell) const;

    std::array<std::uint8_t, PositionCount> shown_{};
    int digitCount_ = PositionCount;
};

}  // namespace virtualboard
