/*
 * Paints a chip's registers and its key word as a grid of text cells, repainting just those cells
 * whose value or mark changed. SetValues, SetKnown and SetAssumed compare the incoming state with
 * the stored one, request a repaint of the cells that differ, then store it; paintEvent later
 * draws from the stored state through the stamp cache. Measure supplies the metrics that CellRect,
 * sizeHint and painting share, so it has to run before them and again after a font change.
 * CellText and DrawCell each build a list cell's text, so a change of format belongs in both.
 */
#include "views/RegisterTable.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>

#include "chip/ChipTables.h"

namespace views {
namespace {

constexpr int ListSize = static_cast<int>(chip::RegisterNames.size());
// Rounds up, so a partly filled last row counts: with 8 columns, 17 registers would give (17 + 7)
// / 8 = 3 rows.
constexpr int Rows = (ListSize + RegisterTable::Columns - 1) / RegisterTable::Columns;

// Pads with zeros but never cuts: 0xa in 2 digits gives "0a", 0x123 in 2 digits gives "123".
QString Hex(unsigned value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

}  // namespace

// A table's cells come back to the same few values: 256 of the biggest is 1 MB.
constexpr qsizetype StampBytes = 1024 * 1024;

RegisterTable::RegisterTable(QWidget* parent) : QWidget(parent), stamps_(StampBytes) {
    known_.fill(true);
    setObjectName("registers");
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // It paints its own background, so a changed cell does not make Qt paint the frame
    // around it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Measure();
}

// The extra cell is the key word; its index is ListSize, one past the list.
int RegisterTable::CellCount() const {
    return ListSize + 1;
}

void RegisterTable::Measure() {
    const QFontMetrics metrics(font());
    // The two trailing spaces separate the columns, and the first of them is where the '~' mark
    // goes.
    cellWidth_ = metrics.horizontalAdvance(QStringLiteral("00=00  "));
    keyWidth_ = metrics.horizontalAdvance(tr("按键字=%1").arg(QStringLiteral("0000")));
    lineHeight_ = metrics.lineSpacing();
    ascent_ = metrics.ascent();
}

void RegisterTable::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // Measured before updateGeometry, because the layout then asks sizeHint, which uses these
        // metrics.
        Measure();
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

QSize RegisterTable::sizeHint() const {
    const int width = std::max(cellWidth_ * Columns, keyWidth_);
    return {width, lineHeight_ * (Rows + 2)};
}

// Row 0 is the caption, rows 1 to Rows the list, the row after them the key word.
QRect RegisterTable::CellRect(int cell) const {
    if (cell >= ListSize) {
        return {0, lineHeight_ * (Rows + 1), keyWidth_, lineHeight_};
    }
    // With 8 columns, cell 10 would lie in column 2 of the second list row, two line heights down,
    // below the caption.
    return {cellWidth_ * (cell % Columns), lineHeight_ * (1 + cell / Columns), cellWidth_,
            lineHeight_};
}

QString RegisterTable::CellText(int cell) const {
    if (cell >= ListSize) {
        return tr("按键字=%1").arg(keyWordKnown_ ? Hex(keyWord_, 4) : QStringLiteral("????"));
    }
    const std::uint8_t address = chip::RegisterAddress(cell);
    QString value = QStringLiteral("??");
    // Known wins over assumed, so the '~' appears only on a register that is assumed and not
    // known: address 0x0a holding 0x3f then reads "0a=3f~".
    if (known_[address]) {
        value = Hex(registers_[address], 2);
    } else if (assumed_[address]) {
        value = Hex(registers_[address], 2) + QLatin1Char('~');
    }
    return Hex(address, 2) + QLatin1Char('=') + value;
}

void RegisterTable::SetValues(const Registers& registers, std::uint16_t keyWord) {
    // The first values repaint the whole table, whatever the initial contents were.
    if (!hasValues_) {
        hasValues_ = true;
        registers_ = registers;
        keyWord_ = keyWord;
        update();
        return;
    }
    for (int cell = 0; cell < ListSize; ++cell) {
        const std::uint8_t address = chip::RegisterAddress(cell);
        if (registers[address] != registers_[address]) {
            update(CellRect(cell));
        }
    }
    if (keyWord != keyWord_) {
        update(CellRect(ListSize));
    }
    // Stored only after the comparisons above, which need the old values; update() merely
    // schedules the painting, so that already sees the new ones.
    registers_ = registers;
    keyWord_ = keyWord;
}

void RegisterTable::SetKnown(const Known& known, bool keyWordKnown) {
    for (int cell = 0; cell < ListSize; ++cell) {
        const std::uint8_t address = chip::RegisterAddress(cell);
        if (known[address] != known_[address]) {
            update(CellRect(cell));
        }
    }
    if (keyWordKnown != keyWordKnown_) {
        update(CellRect(ListSize));
    }
    known_ = known;
    keyWordKnown_ = keyWordKnown;
}

void RegisterTable::SetAssumed(const Known& assumed) {
    for (int cell = 0; cell < ListSize; ++cell) {
        const std::uint8_t address = chip::RegisterAddress(cell);
        if (assumed[address] != assumed_[address]) {
            update(CellRect(cell));
        }
    }
    assumed_ = assumed;
}

void RegisterTable::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRegion& region = event->region();
    for (const QRect& rect : region) {
        painter.fillRect(rect, palette().color(QPalette::Window));
    }
    // A stamp's key holds only the text, so font, metrics and colours are handed over at each
    // paint, before any cell is drawn.
    stamps_.SetLook(font(), lineHeight_, ascent_, palette().color(QPalette::WindowText),
                    palette().color(QPalette::Window));
    // The cells are drawn from their pictures, whose painter has its own pen: only the caption
    // needs one here, so a look at a changed value makes none.
    if (region.intersects(QRect(0, 0, width(), lineHeight_))) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QPoint(0, ascent_), tr("寄存器"));
    }
    for (int cell = 0; cell < CellCount(); ++cell) {
        const QRect rect = CellRect(cell);
        if (region.intersects(rect)) {
            // The point is the text's baseline, hence the ascent added to the cell's top.
            DrawCell(painter, cell, QPoint(rect.left(), rect.top() + ascent_));
        }
    }
}

// A list cell's text is its key, in Latin-1, so a look at an unchanged value makes no string;
// the key word's, in UTF-16, is always longer (16 bytes at least).
void RegisterTable::DrawCell(QPainter& painter, int cell, QPoint at) {
    if (cell >= ListSize) {
        const QString text = CellText(cell);
        stamps_.Draw(
            painter, at,
            QByteArray::fromRawData(reinterpret_cast<const char*>(text.utf16()), text.size() * 2),
            text);
        return;
    }
    static constexpr char Digits[] = "0123456789abcdef";
    const std::uint8_t address = chip::RegisterAddress(cell);
    const std::uint8_t value = registers_[address];
    const bool shown = known_[address] || assumed_[address];
    // Always six characters, with a space where no '~' is due: address 0x1c holding 0xa5 gives
    // "1c=a5 " when known and "1c=a5~" when only assumed.
    const char text[6] = {Digits[address >> 4],
                          Digits[address & 15],
                          '=',
                          shown ? Digits[value >> 4] : '?',
                          shown ? Digits[value & 15] : '?',
                          !known_[address] && assumed_[address] ? '~' : ' '};
    // Borrows the local array without copying, so this key is valid only until the function
    // returns.
    const QByteArray key = QByteArray::fromRawData(text, sizeof text);
    if (!stamps_.DrawKnown(painter, at, key)) {
        stamps_.DrawNew(painter, at, key, QString::fromLatin1(text, sizeof text));
    }
}

QString RegisterTable::Text() const {
    QString text = tr("寄存器") + QLatin1Char('\n');
    for (int cell = 0; cell < ListSize; ++cell) {
        text += CellText(cell);
        text += (cell % Columns == Columns - 1) ? QStringLiteral("\n") : QStringLiteral("  ");
    }
    return text + CellText(ListSize);
}

void RegisterTable::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(tr("复制"), this, [this] { QApplication::clipboard()->setText(Text()); });
    menu.exec(event->globalPos());
}

}  // namespace views
