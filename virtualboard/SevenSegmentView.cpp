/*
 * Paints a row of digits from the segment bytes of the latest chip snapshot. SetPicture stores the
 * bytes and the digit count and asks for a repaint; paintEvent then divides the widget into equal
 * cells and draws each as a digit or as an outline. Segment bits are active low throughout: a 0
 * bit is lit.
 */
#include "virtualboard/SevenSegmentView.h"

#include <QPainter>
#include <QPolygonF>

namespace virtualboard {
namespace {

constexpr int CellWidth = 26;
constexpr int CellHeight = 44;
const QColor Background(16, 16, 16);
const QColor Lit(255, 48, 32);
const QColor Dark(58, 22, 20);
const QColor Absent(70, 70, 70);

// The seven segments of a digit in a unit box 10 wide and 18 high, a (bit 0) to g (bit 6).
QPolygonF Segment(int index) {
    auto horizontal = [](qreal y) {
        return QPolygonF({{2, y}, {3, y - 1}, {7, y - 1}, {8, y}, {7, y + 1}, {3, y + 1}});
    };
    // A bar is 7 units long: the upper one from 1.8 ends at 8.8 and the lower starts at 9.2, which
    // leaves a gap at the middle.
    auto vertical = [](qreal x, qreal top) {
        return QPolygonF({{x, top},
                          {x + 1, top + 1},
                          {x + 1, top + 6},
                          {x, top + 7},
                          {x - 1, top + 6},
                          {x - 1, top + 1}});
    };
    switch (index) {
        case 0:
            return horizontal(1.5);  // a
        case 1:
            return vertical(8.5, 1.8);  // b
        case 2:
            return vertical(8.5, 9.2);  // c
        case 3:
            return horizontal(16.5);  // d
        case 4:
            return vertical(1.5, 9.2);  // e
        case 5:
            return vertical(1.5, 1.8);  // f
        default:
            return horizontal(9);  // g
    }
}

}  // namespace

SevenSegmentView::SevenSegmentView(QWidget* parent) : QWidget(parent) {
    // All bits set means all segments dark, so nothing is lit before the first SetPicture.
    shown_.fill(0xff);
    setObjectName("digits");
}

QSize SevenSegmentView::sizeHint() const {
    return {CellWidth * PositionCount + 8, CellHeight + 8};
}

void SevenSegmentView::SetPicture(const ChipSnapshot& snapshot) {
    // The count matters too: a model with fewer digits can leave the bytes equal and still need
    // outlines.
    if (snapshot.shown == shown_ && snapshot.digitCount == digitCount_) {
        return;
    }
    shown_ = snapshot.shown;
    digitCount_ = snapshot.digitCount;
    update();
}

void SevenSegmentView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Background);
    const qreal cellWidth = (width() - 8.0) / PositionCount;
    const qreal cellHeight = height() - 8.0;
    for (int position = 0; position < PositionCount; ++position) {
        // Mirrored, so with sixteen positions, position 0 is drawn fifteen cells from the left
        // margin and position 15 right at it.
        const QRectF cell(4 + (PositionCount - 1 - position) * cellWidth, 4, cellWidth, cellHeight);
        if (position < digitCount_) {
            PaintDigit(painter, cell, shown_[static_cast<std::size_t>(position)]);
        } else {
            PaintAbsent(painter, cell);
        }
    }
}

void SevenSegmentView::PaintDigit(QPainter& painter, const QRectF& cell,
                                  std::uint8_t segments) const {
    painter.save();
    painter.translate(cell.topLeft());
    // Twelve units across for a box of ten: the rest holds the decimal point, which reaches to
    // 11.2, and the space between digits.
    painter.scale(cell.width() / 12.0, cell.height() / 18.0);
    painter.setPen(Qt::NoPen);
    for (int s = 0; s < 7; ++s) {
        // The shift binds tighter than the mask. For example 0xF9 has bits 1 and 2 clear, so b and
        // c light up and show a 1.
        painter.setBrush((segments >> s & 1) == 0 ? Lit : Dark);
        painter.drawPolygon(Segment(s));
    }
    painter.setBrush((segments & 0x80) == 0 ? Lit : Dark);
    painter.drawEllipse(QPointF(10.3, 16.6), 0.9, 0.9);
    painter.restore();
}

void SevenSegmentView::PaintAbsent(QPainter& painter, const QRectF& cell) const {
    painter.save();
    painter.setPen(QPen(Absent, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(cell.adjusted(3, 3, -3, -3));
    painter.restore();
}

}  // namespace virtualboard
