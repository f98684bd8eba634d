#include "views/SevenSegmentView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>

namespace views {
namespace {

constexpr int CellWidth = 26;
constexpr int CellHeight = 44;
constexpr int Margin = 4;
const QColor Background(16, 16, 16);
const QColor Lit(255, 48, 32);
const QColor Dark(58, 22, 20);
const QColor Absent(70, 70, 70);
const QColor Unknown(160, 160, 160);
const QColor Hatch(16, 16, 16, 170);   // background lines across an assumed segment
const QColor Highlight(255, 230, 60);  // the outline of a segment that just changed
// The cells with marks kept drawn: a few hundred of them.
constexpr qsizetype MarkedPictureBytes = 2 * 1024 * 1024;

// The seven segments of a digit in a unit box 10 wide and 18 high, a (bit 0) to g (bit 6).
QPolygonF Segment(int index) {
    auto horizontal = [](qreal y) {
        return QPolygonF({{2, y}, {3, y - 1}, {7, y - 1}, {8, y}, {7, y + 1}, {3, y + 1}});
    };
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

SevenSegmentView::SevenSegmentView(QWidget* parent)
    : QWidget(parent), markedPictures_(MarkedPictureBytes) {
    shown_.fill(0xff);
    setObjectName("digits");
    // Every pixel is painted here: Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize SevenSegmentView::sizeHint() const {
    return {CellWidth * chip::PositionCount + 2 * Margin, CellHeight + 2 * Margin};
}

void SevenSegmentView::SetDigits(const Digits& digits, int digitCount) {
    for (int position = 0; position < chip::PositionCount; ++position) {
        const auto p = static_cast<std::size_t>(position);
        const bool wasPresent = position < digitCount_;
        const bool present = position < digitCount;
        if (wasPresent != present || (present && digits[p] != shown_[p])) {
            update(CellRect(position));
        }
    }
    shown_ = digits;
    digitCount_ = digitCount;
}

void SevenSegmentView::SetUnknown(const Digits& unknown) {
    SetMarks(unknown_, unknown);
}

void SevenSegmentView::SetAssumed(const Digits& assumed) {
    SetMarks(assumed_, assumed);
}

void SevenSegmentView::SetHighlighted(const Digits& highlighted) {
    SetMarks(highlighted_, highlighted);
}

void SevenSegmentView::SetMarks(Digits& marks, const Digits& next) {
    for (int position = 0; position < digitCount_; ++position) {
        const auto p = static_cast<std::size_t>(position);
        if (next[p] != marks[p]) {
            update(CellRect(position));
        }
    }
    marks = next;
}

// Cells share the width evenly; each covers whole pixels, so a repaint of one digit never
// leaves a seam with its neighbours.
QRect SevenSegmentView::CellRect(int position) const {
    const int column = chip::PositionCount - 1 - position;
    const int inner = width() - 2 * Margin;
    const int left = Margin + inner * column / chip::PositionCount;
    const int right = Margin + inner * (column + 1) / chip::PositionCount;
    return {left, Margin, right - left, height() - 2 * Margin};
}

void SevenSegmentView::resizeEvent(QResizeEvent*) {
    for (QPixmap& picture : digitPictures_) {
        picture = QPixmap();
    }
    absentPicture_ = QPixmap();
    markedPictures_.clear();
}

const QPixmap& SevenSegmentView::CellPicture(int position) {
    if (position >= digitCount_) {
        if (absentPicture_.isNull()) {
            absentPicture_ = Draw(0xff, true);
        }
        return absentPicture_;
    }
    const auto p = static_cast<std::size_t>(position);
    const auto segments = static_cast<std::uint8_t>(shown_[p] | unknown_[p]);
    QPixmap& picture = digitPictures_[segments];
    if (picture.isNull()) {
        picture = Draw(segments, false);
    }
    return picture;
}

void SevenSegmentView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRegion& region = event->region();
    const QRect inner = rect().adjusted(Margin, Margin, -Margin, -Margin);
    if (!inner.contains(region.boundingRect())) {
        painter.fillRect(rect(), Background);
    }
    for (int position = 0; position < chip::PositionCount; ++position) {
        const QRect cell = CellRect(position);
        if (region.intersects(cell)) {
            const QPixmap& picture =
                Marked(position) ? MarkedPicture(position, cell.size()) : CellPicture(position);
            const qreal ratio = picture.devicePixelRatio();
            painter.drawPixmap(QPointF(cell.topLeft()), picture,
                               QRectF(0, 0, cell.width() * ratio, cell.height() * ratio));
        }
    }
}

bool SevenSegmentView::Marked(int position) const {
    const auto p = static_cast<std::size_t>(position);
    return position < digitCount_ && (unknown_[p] | assumed_[p] | highlighted_[p]) != 0;
}

// A cell with marks over its digit: the digit's picture and its marks drawn once for each
// combination and cell size, then copied; the expected display shows the same few again and
// again (the segments a command changed, outlined for a moment after each). A hatch is
// aligned with its cell, so the same marks look the same in every cell.
const QPixmap& SevenSegmentView::MarkedPicture(int position, QSize size) {
    const auto p = static_cast<std::size_t>(position);
    const auto assumed = static_cast<std::uint8_t>(assumed_[p] & ~unknown_[p]);
    const quint64 key = static_cast<quint64>(size.width()) << 32 |
                        static_cast<quint64>(shown_[p] | unknown_[p]) << 24 |
                        static_cast<quint64>(unknown_[p]) << 16 |
                        static_cast<quint64>(assumed) << 8 | highlighted_[p];
    if (const QPixmap* known = markedPictures_.object(key); known != nullptr) {
        return *known;
    }
    const QPixmap& digit = CellPicture(position);
    const qreal ratio = digit.devicePixelRatio();
    auto* picture = new QPixmap((QSizeF(size) * ratio).toSize());
    picture->setDevicePixelRatio(ratio);
    {
        QPainter painter(picture);
        painter.drawPixmap(QPointF(0, 0), digit,
                           QRectF(0, 0, size.width() * ratio, size.height() * ratio));
        const QRect cell(QPoint(0, 0), size);
        if (assumed != 0) {
            PaintAssumed(painter, cell, assumed);
        }
        if (unknown_[p] != 0) {
            PaintUnknown(painter, cell, unknown_[p]);
        }
        if (highlighted_[p] != 0) {
            PaintHighlighted(painter, cell, highlighted_[p]);
        }
    }
    const auto bytes = static_cast<qsizetype>(picture->width()) * picture->height() * 4;
    if (bytes > markedPictures_.maxCost()) {
        oversized_ = *picture;  // a cell too big to keep: drawn for this paint alone
        delete picture;
        return oversized_;
    }
    markedPictures_.insert(key, picture, bytes);
    return *picture;
}

// The picture of one cell of the present width (cells differ by a pixel at most; the widest
// is drawn, and the narrower ones show all of it but its last column of background).
QPixmap SevenSegmentView::Draw(std::uint8_t segments, bool absent) const {
    const int inner = width() - 2 * Margin;
    const QSizeF cell((inner + chip::PositionCount - 1) / chip::PositionCount,
                      height() - 2 * Margin);
    const qreal ratio = devicePixelRatioF();
    QPixmap picture((cell * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Background);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    if (absent) {
        painter.setPen(QPen(Absent, 1, Qt::DotLine));
        painter.drawRect(QRectF(QPointF(0, 0), cell).adjusted(3, 3, -3, -3));
        return picture;
    }
    painter.scale(cell.width() / 12.0, cell.height() / 18.0);
    painter.setPen(Qt::NoPen);
    for (int s = 0; s < 7; ++s) {
        painter.setBrush((segments >> s & 1) == 0 ? Lit : Dark);
        painter.drawPolygon(Segment(s));
    }
    painter.setBrush((segments & 0x80) == 0 ? Lit : Dark);
    painter.drawEllipse(QPointF(10.3, 16.6), 0.9, 0.9);
    return picture;
}

// Dashed outlines over the unknown segments (only the expected display has them, and only
// until the digits are written), so they are drawn on the cell rather than cached.
void SevenSegmentView::PaintUnknown(QPainter& painter, const QRect& cell,
                                    std::uint8_t unknown) const {
    painter.save();
    painter.setPen(QPen(Unknown, 0, Qt::DashLine));  // cosmetic: one pixel at any scale
    painter.setBrush(Qt::NoBrush);
    Outline(painter, cell, unknown);
    painter.restore();
}

// Assumed segments keep their colour, crossed by lines of the background.
void SevenSegmentView::PaintAssumed(QPainter& painter, const QRect& cell,
                                    std::uint8_t assumed) const {
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(Hatch, Qt::BDiagPattern));
    Outline(painter, cell, assumed);
    painter.restore();
}

// A bright outline (only for a moment, or while a log line is selected): drawn on the cell.
void SevenSegmentView::PaintHighlighted(QPainter& painter, const QRect& cell,
                                        std::uint8_t highlighted) const {
    painter.save();
    painter.setPen(QPen(Highlight, 2));
    painter.setBrush(Qt::NoBrush);
    Outline(painter, cell, highlighted);
    painter.restore();
}

// The chosen segments' shapes in the painter's pen and brush, mapped onto the cell (not by
// scaling the painter, which would stretch a pattern brush with them).
void SevenSegmentView::Outline(QPainter& painter, const QRect& cell, std::uint8_t segments) {
    painter.setRenderHint(QPainter::Antialiasing);
    QTransform toCell;
    toCell.translate(cell.left(), cell.top());
    toCell.scale(cell.width() / 12.0, cell.height() / 18.0);
    for (int s = 0; s < 7; ++s) {
        if ((segments >> s & 1) != 0) {
            painter.drawPolygon(toCell.map(Segment(s)));
        }
    }
    if ((segments & 0x80) != 0) {
        painter.drawEllipse(toCell.mapRect(QRectF(9.4, 15.7, 1.8, 1.8)));
    }
}

}  // namespace views
