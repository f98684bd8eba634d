#pragma once

#include <QAbstractScrollArea>
#include <QPen>
#include <QRawFont>
#include <QStringView>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "views/TextStamps.h"

namespace views {

// A log of text lines, newest last, keeping the newest `capacity` of them: the SPI log of a
// board or of what a program sent. It shows what it is given and knows nothing of where the
// lines come from.
//
// Cheap under traffic: lines are kept in a ring of fixed room allocated once, only the lines
// in view are drawn, and an append draws only the lines it brings into view, once however
// many it brings (whoever feeds it does so at most some times a second): the lines already
// shown are scrolled up, not drawn again. A line of printable ASCII, which is what the logs
// are made of, is drawn from glyphs looked up once per font, not laid out and shaped again at
// every paint; any other line (a command's meaning in words, which come back again and again)
// is drawn from its picture (TextStamps), laid out once, its head of ASCII (the stamp that
// differs from line to line) from glyphs. It follows the newest line unless the user scrolled
// back. Its context menu copies the whole log as text.
//
// A line can be selected (a click, or the arrow keys; Esc, or a click below the last line,
// lets go): it is framed, and each line carries a number its feeder gave it (a tag), so that
// the feeder knows what the selected line stands for.
class SpiLogView final : public QAbstractScrollArea {
    Q_OBJECT

  public:
    // Longer lines (in bytes of UTF-8) are cut there, between two characters, and end in "...".
    static constexpr std::size_t LineChars = 200;

    explicit SpiLogView(std::size_t capacity, QWidget* parent = nullptr);

    // Adds a line (UTF-8) with its tag; call EndAppend after a run of them to show them.
    void Append(std::string_view line, std::uint64_t tag = 0);
    // Adds `indent` and `line` as one line, turned into UTF-8 without heap work.
    void Append(std::string_view indent, QStringView line, std::uint64_t tag = 0);
    void EndAppend();
    void Clear();

    int LineCount() const { return static_cast<int>(count_); }
    // Line `index`, 0 = the oldest kept.
    QString Line(int index) const;
    // Every line kept, oldest first, one a line.
    QString Text() const;
    // The tag line `index` was appended with.
    std::uint64_t Tag(int index) const;

    // The selected line's index (0 = the oldest kept), or -1 for none.
    int SelectedLine() const;
    // Selects line `index` and scrolls it into view; -1 (or a line not kept) lets go.
    void SelectLine(int index);

  signals:
    // The selection moved, or was let go (also when its line dropped out of the log).
    void SelectionChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // What the view shows: the first line in view (counted from the first appended since the
    // last Clear), how many rows hold a line, and the horizontal scroll.
    struct InView {
        std::size_t first = 0;
        int rows = 0;
        int left = 0;
    };

    std::string_view Stored(std::size_t index) const;
    InView Now() const;
    void RepaintAll();
    void ShowMoved();
    void UpdateScrollBars();
    int VisibleLines() const;
    void LearnGlyphs();
    // Draws `line` with its baseline's start at `at` from the glyphs learnt, if every
    // character has one; false for a line to be laid out as text.
    bool DrawFromGlyphs(QPainter& painter, QPointF at, std::string_view line);
    // The bytes of `line`'s head drawn from glyphs: printable ASCII, up to and with a space.
    std::size_t AsciiHead(std::string_view line) const;
    // A line not all drawn from glyphs: its head from glyphs, the rest from its picture.
    void DrawInWords(QPainter& painter, QPoint at, std::string_view line);

    static constexpr char FirstPrintable = 0x20;
    static constexpr std::size_t Printables = 0x7f - 0x20;

    const std::size_t capacity_;
    std::vector<char> text_;             // capacity_ slots of LineChars
    std::vector<unsigned char> length_;  // per slot
    std::vector<std::uint64_t> tags_;    // per slot
    // The selected line, counted as InView::first is; none while nothing is selected.
    std::optional<std::size_t> selected_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::size_t widest_ = 0;       // characters of the longest line kept since the last Clear
    std::size_t dropped_ = 0;      // lines pushed out since the last EndAppend
    std::size_t appended_ = 0;     // lines appended since the last Clear
    std::optional<InView> drawn_;  // what the view's pixels show, or are about to
    bool appending_ = false;
    int lineHeight_ = 1;
    int charWidth_ = 1;
    int ascent_ = 0;
    QRawFont rawFont_;
    std::array<quint32, Printables> glyphs_{};  // 0: this character is laid out as text
    std::array<qreal, Printables> advances_{};
    std::vector<quint32> lineGlyphs_;             // a line's glyphs and their positions, kept
    std::vector<QPointF> linePositions_;          // from one line to the next
    QPen pen_;                                    // the text's
    TextStamps stamps_;                           // the lines not drawn from glyphs
    std::array<char, LineChars + 1> wordsKey_{};  // a picture's key: phase, then the words
};

}  // namespace views
