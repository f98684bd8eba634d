#include "views/SpiLogView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStringEncoder>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace views {
namespace {

static_assert(SpiLogView::LineChars <= 255, "lengths are kept in a byte");
constexpr std::string_view Cut = "...";
// The pictures of a view's lines in words: a few hundred lines of a window's width.
constexpr qsizetype StampBytes = 4 * 1024 * 1024;

}  // namespace

SpiLogView::SpiLogView(std::size_t capacity, QWidget* parent)
    : QAbstractScrollArea(parent),
      capacity_(std::max<std::size_t>(capacity, 1)),
      text_(capacity_ * LineChars),
      length_(capacity_),
      tags_(capacity_),
      lineGlyphs_(LineChars),
      linePositions_(LineChars),
      stamps_(StampBytes) {
    setObjectName("spiLogView");
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    changeEvent(nullptr);
}

void SpiLogView::changeEvent(QEvent* event) {
    if (event == nullptr || event->type() == QEvent::FontChange) {
        const QFontMetrics metrics(font());
        lineHeight_ = std::max(metrics.lineSpacing(), 1);
        charWidth_ = std::max(metrics.horizontalAdvance(QLatin1Char('0')), 1);
        ascent_ = metrics.ascent();
        LearnGlyphs();
        if (event != nullptr) {
            UpdateScrollBars();
            RepaintAll();
        }
    }
    if (event != nullptr) {
        QAbstractScrollArea::changeEvent(event);
    }
}

void SpiLogView::Append(std::string_view line, std::uint64_t tag) {
    std::size_t slot = 0;
    if (count_ < capacity_) {
        slot = (first_ + count_++) % capacity_;
    } else {
        slot = first_;
        first_ = (first_ + 1) % capacity_;
        ++dropped_;
    }
    char* out = &text_[slot * LineChars];
    std::size_t length = line.size();
    if (length > LineChars) {
        // Cut before a character's first byte, never inside a character.
        std::size_t kept = LineChars - Cut.size();
        while (kept > 0 && (static_cast<unsigned char>(line[kept]) & 0xC0) == 0x80) {
            --kept;
        }
        std::memcpy(out, line.data(), kept);
        std::memcpy(out + kept, Cut.data(), Cut.size());
        length = kept + Cut.size();
    } else {
        std::memcpy(out, line.data(), length);
    }
    length_[slot] = static_cast<unsigned char>(length);
    tags_[slot] = tag;
    widest_ = std::max(widest_, length);
    ++appended_;
}

void SpiLogView::Append(std::string_view indent, QStringView line, std::uint64_t tag) {
    // A UTF-16 unit takes at most 3 bytes of UTF-8; what does not fit is cut by Append.
    char utf8[3 * LineChars + 8];
    const std::size_t head = std::min(indent.size(), sizeof utf8);
    std::copy_n(indent.begin(), head, utf8);
    const qsizetype room = static_cast<qsizetype>((sizeof utf8 - head) / 3);
    QStringEncoder encoder(QStringEncoder::Utf8);
    const char* end = encoder.appendToBuffer(utf8 + head, line.left(room));
    Append(std::string_view(utf8, static_cast<std::size_t>(end - utf8)), tag);
}

void SpiLogView::EndAppend() {
    QScrollBar* bar = verticalScrollBar();
    const bool following = bar->value() >= bar->maximum();
    const int kept = bar->value() - static_cast<int>(dropped_);  // the same lines stay in view
    dropped_ = 0;
    appending_ = true;  // the scroll bar's move below is drawn by ShowMoved, not repainted whole
    UpdateScrollBars();
    bar->setValue(following ? bar->maximum() : std::max(kept, 0));
    appending_ = false;
    ShowMoved();
    if (selected_ && SelectedLine() < 0) {
        selected_.reset();  // its line dropped out
        emit SelectionChanged();
    }
}

void SpiLogView::Clear() {
    first_ = 0;
    count_ = 0;
    widest_ = 0;
    dropped_ = 0;
    appended_ = 0;
    UpdateScrollBars();
    RepaintAll();
    if (selected_) {
        selected_.reset();
        emit SelectionChanged();
    }
}

std::uint64_t SpiLogView::Tag(int index) const {
    if (index < 0 || index >= LineCount()) {
        return 0;
    }
    return tags_[(first_ + static_cast<std::size_t>(index)) % capacity_];
}

int SpiLogView::SelectedLine() const {
    const std::size_t oldest = appended_ - count_;
    if (!selected_ || *selected_ < oldest || *selected_ >= appended_) {
        return -1;
    }
    return static_cast<int>(*selected_ - oldest);
}

void SpiLogView::SelectLine(int index) {
    const bool kept = index >= 0 && index < LineCount();
    const std::optional<std::size_t> next =
        kept ? std::optional<std::size_t>(appended_ - count_ + static_cast<std::size_t>(index))
             : std::nullopt;
    if (next == selected_) {
        return;
    }
    selected_ = next;
    if (kept) {
        QScrollBar* bar = verticalScrollBar();
        if (index < bar->value()) {
            bar->setValue(index);
        } else if (index >= bar->value() + VisibleLines()) {
            bar->setValue(index - VisibleLines() + 1);
        }
    }
    RepaintAll();
    emit SelectionChanged();
}

void SpiLogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int row = event->position().toPoint().y() / lineHeight_;
    const int index = verticalScrollBar()->value() + row;
    SelectLine(index < LineCount() ? index : -1);  // below the last line: lets go
}

void SpiLogView::keyPressEvent(QKeyEvent* event) {
    const int at = SelectedLine();
    const int last = LineCount() - 1;
    switch (event->key()) {
        case Qt::Key_Escape:
            if (at < 0) {
                event->ignore();  // nothing to let go: the window's
                return;
            }
            SelectLine(-1);
            return;
        case Qt::Key_Up:
            SelectLine(at < 0 ? last : std::max(at - 1, 0));
            return;
        case Qt::Key_Down:
            SelectLine(at < 0 ? last : std::min(at + 1, last));
            return;
        case Qt::Key_Home:
            SelectLine(0);
            return;
        case Qt::Key_End:
            SelectLine(last);
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);
    }
}

// The first line's number is the lines already dropped plus the scroll position: with 1050
// appended, 1000 kept and the bar at 10, it is 60.
SpiLogView::InView SpiLogView::Now() const {
    const int top = verticalScrollBar()->value();
    return {appended_ - count_ + static_cast<std::size_t>(top),
            std::clamp(LineCount() - top, 0, VisibleLines()), horizontalScrollBar()->value()};
}

void SpiLogView::RepaintAll() {
    viewport()->update();
    drawn_ = Now();
}

// Lines already on screen are moved with the pixels they are (a copy within the window's
// buffer) rather than drawn again: a follower's append draws only the new lines, so the text
// of a full view is laid out once, not at every append.
void SpiLogView::ShowMoved() {
    const InView now = Now();
    if (!drawn_) {
        RepaintAll();
        return;
    }
    const InView was = *drawn_;
    const int visible = VisibleLines();
    const auto shift = static_cast<long long>(now.first) - static_cast<long long>(was.first);
    // A sideways move, a step back or a jump of a full view or more leaves no rows that can be
    // reused by moving them up.
    if (now.left != was.left || shift < 0 || shift >= visible) {
        RepaintAll();
        return;
    }
    const int rows = static_cast<int>(shift);
    if (rows > 0) {
        // Whole rows only: the strip under the last one stays as it is, blank.
        viewport()->scroll(0, -rows * lineHeight_,
                           QRect(0, 0, viewport()->width(), visible * lineHeight_));
    }
    // With 20 rows shown and first going from 100 to 103, the pixels move up 3 rows and rows 17 to
    // 19 are drawn. A view with 5 lines that gains 3 does not scroll and draws rows 5 to 7.
    const int from = std::max(was.rows - rows, 0);  // the first row whose line is new
    if (from < now.rows) {
        viewport()->update(
            QRect(0, from * lineHeight_, viewport()->width(), (now.rows - from) * lineHeight_));
    }
    drawn_ = now;
}

// Index 0 is the oldest line, and the index must be below count_. The result points into the ring,
// so it holds only until Append reuses that slot; Line copies it into a QString.
std::string_view SpiLogView::Stored(std::size_t index) const {
    const std::size_t slot = (first_ + index) % capacity_;
    return {&text_[slot * LineChars], length_[slot]};
}

QString SpiLogView::Line(int index) const {
    if (index < 0 || index >= LineCount()) {
        return {};
    }
    const std::string_view line = Stored(static_cast<std::size_t>(index));
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

QString SpiLogView::Text() const {
    QString text;
    for (int i = 0; i < LineCount(); ++i) {
        if (i > 0) {
            text += QLatin1Char('\n');
        }
        text += Line(i);
    }
    return text;
}

void SpiLogView::LearnGlyphs() {
    rawFont_ = QRawFont::fromFont(font());

    QString printable;
    for (std::size_t c = 0; c < Printables; ++c) {
        printable += QLatin1Char(static_cast<char>(FirstPrintable + static_cast<int>(c)));
    }
    const QList<quint32> glyphs = rawFont_.glyphIndexesForString(printable);
    const QList<QPointF> advances = rawFont_.advancesForGlyphIndexes(glyphs);
    for (std::size_t c = 0; c < Printables; ++c) {
        const bool known = rawFont_.isValid() &&
                           static_cast<std::size_t>(glyphs.size()) == Printables &&
                           static_cast<std::size_t>(advances.size()) == Printables;
        glyphs_[c] = known ? glyphs[static_cast<qsizetype>(c)] : 0;
        advances_[c] = known ? advances[static_cast<qsizetype>(c)].x() : 0;
    }
    // Glyphs set side by side at their advances are what shaping draws only in a font that
    // neither kerns nor joins: one whose characters are all as wide. Where the fixed font
    // falls back to a proportional one (a system that has none), every line is drawn as text.
    const bool allAsWide = std::all_of(advances_.begin(), advances_.end(),
                                       [this](qreal advance) { return advance == advances_[0]; });
    if (!allAsWide) {
        glyphs_.fill(0);
    }
}

std::size_t SpiLogView::AsciiHead(std::string_view line) const {
    std::size_t head = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c =
            static_cast<unsigned char>(line[i]) - static_cast<std::size_t>(FirstPrintable);
        if (c >= Printables || glyphs_[c] == 0) {
            break;
        }
        if (line[i] == ' ') {
            head = i + 1;
        }
    }
    return head;
}

// A line in words carries a head that differs from line to line (its transfer's milliseconds,
// a chip select, a command's bytes) in front of words that come back again and again (the
// command's meaning and the chip's reply). The head, printable ASCII up to a space, is drawn
// from glyphs and the rest from its picture, made once for each 64th of a pixel the head's
// width ends on: a picture of the whole line would be made anew for every line.
void SpiLogView::DrawInWords(QPainter& painter, QPoint at, std::string_view line) {
    std::size_t head = AsciiHead(line);
    qreal width = 0;
    for (std::size_t i = 0; i < head; ++i) {
        width += advances_[static_cast<std::size_t>(static_cast<unsigned char>(line[i]) -
                                                    FirstPrintable)];
    }
    const qreal sixtyFourths = width * 64;
    if (std::abs(sixtyFourths - std::round(sixtyFourths)) > 1e-6) {
        head = 0;  // a start between the 64ths text is placed on: the line is one picture
    }
    int phase = 0;
    QPoint wordsAt = at;
    if (head > 0) {
        const auto whole = static_cast<int>(std::floor(width));
        phase = static_cast<int>(std::round((width - whole) * 64));
        wordsAt.rx() += whole;
    }
    // The key: the phase, then the words.
    const std::string_view words = line.substr(head);
    wordsKey_[0] = static_cast<char>(phase);
    std::memcpy(wordsKey_.data() + 1, words.data(), words.size());
    const QByteArray key =
        QByteArray::fromRawData(wordsKey_.data(), static_cast<qsizetype>(words.size() + 1));
    if (!stamps_.DrawKnown(painter, wordsAt, phase, key)) {
        stamps_.DrawNew(painter, wordsAt, phase, key,
                        QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size())));
    }
    // The head after the picture, which is copied whole: its margin covers the end of the
    // head (a space), where the head's last glyph may reach.
    if (head > 0) {
        DrawFromGlyphs(painter, at, line.substr(0, head));
    }
}

bool SpiLogView::DrawFromGlyphs(QPainter& painter, QPointF at, std::string_view line) {
    qreal x = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c =
            static_cast<unsigned char>(line[i]) - static_cast<std::size_t>(FirstPrintable);
        if (c >= Printables || glyphs_[c] == 0) {
            return false;
        }
        lineGlyphs_[i] = glyphs_[c];
        linePositions_[i] = QPointF(x, 0);
        x += advances_[c];
    }
    QGlyphRun run;
    run.setRawFont(rawFont_);
    run.setRawData(lineGlyphs_.data(), linePositions_.data(), static_cast<int>(line.size()));
    painter.drawGlyphRun(at, run);
    return true;
}

int SpiLogView::VisibleLines() const {
    return std::max(viewport()->height() / lineHeight_, 1);
}

void SpiLogView::UpdateScrollBars() {
    verticalScrollBar()->setRange(0, std::max(LineCount() - VisibleLines(), 0));
    verticalScrollBar()->setPageStep(VisibleLines());
    // The two extra characters are the margins; paintEvent starts the text one character in.
    const int wide = static_cast<int>(widest_) * charWidth_ + 2 * charWidth_;
    horizontalScrollBar()->setRange(0, std::max(wide - viewport()->width(), 0));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(charWidth_);
}

void SpiLogView::resizeEvent(QResizeEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    // Taken before the new height changes the maximum, so that a view at the newest line stays
    // there.
    const bool following = bar->value() >= bar->maximum();
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    if (following) {
        bar->setValue(bar->maximum());
    }
    drawn_ = Now();  // a resized view is painted whole
}

void SpiLogView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    // The pen is kept from one paint to the next: one made for every paint is heap work.
    if (pen_.color() != palette().color(QPalette::Text)) {
        pen_ = QPen(palette().color(QPalette::Text));
    }
    painter.setPen(pen_);
    stamps_.SetLook(font(), lineHeight_, ascent_, palette().color(QPalette::Text),
                    palette().color(QPalette::Base));
    const int top = verticalScrollBar()->value();
    const int left = charWidth_ - horizontalScrollBar()->value();
    const int first = std::max(event->rect().top() / lineHeight_, 0);
    const int last = std::min(event->rect().bottom() / lineHeight_, LineCount() - 1 - top);
    for (int row = first; row <= last; ++row) {
        const QPoint at(left, row * lineHeight_ + ascent_);
        const std::string_view line = Stored(static_cast<std::size_t>(top + row));
        if (!DrawFromGlyphs(painter, at, line)) {
            DrawInWords(painter, at, line);
        }
        if (top + row == SelectedLine()) {
            // A frame over the line: its text stays as drawn, from glyphs or its picture.
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
            painter.drawRect(
                QRect(1, row * lineHeight_ + 1, viewport()->width() - 2, lineHeight_ - 2));
            painter.setPen(pen_);
        }
    }
}

// The view scrolls by whole lines, drawn from the scroll bars' values.
void SpiLogView::scrollContentsBy(int, int) {
    // During EndAppend drawn_ must still describe the old picture: RepaintAll would replace it,
    // and ShowMoved could no longer work out the shift.
    if (!appending_) {
        RepaintAll();
    }
}

void SpiLogView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // The text is gathered when the action is chosen, so lines appended while the menu was open
    // are copied too.
    menu.addAction(tr("复制"), this, [this] { QApplication::clipboard()->setText(Text()); });
    menu.exec(event->globalPos());
}

}  // namespace views
