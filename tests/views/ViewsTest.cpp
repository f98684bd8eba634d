// The drawing widgets on their own, fed plain values as any window feeds them.
#include <gtest/gtest.h>

#include <utility>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/PaintCounter.h"

#include "views/RegisterTable.h"
#include "views/SevenSegmentView.h"
#include "views/SpiLogView.h"

using namespace views;

namespace {

const QColor Lit(255, 48, 32);
const QColor Dark(58, 22, 20);

// The colour at the middle of segment a (top bar) and g (middle bar) of a position's cell.
struct Probe {
    QImage image;
    int width;
    int height;
    QColor At(int position, double x, double y) const {
        const double cell = (width - 8.0) / chip::PositionCount;
        const double left = 4 + (chip::PositionCount - 1 - position) * cell;
        return image.pixelColor(static_cast<int>(left + x * cell / 12.0),
                                static_cast<int>(4 + y * (height - 8.0) / 18.0));
    }
    QColor SegmentA(int position) const { return At(position, 5, 1.5); }
    QColor SegmentG(int position) const { return At(position, 5, 9); }
};

Probe Grab(views::SevenSegmentView& view) {
    return {view.grab().toImage(), view.width(), view.height()};
}

TEST(SevenSegmentViewTest, DrawsEachDigitFromItsSegmentByteAtAnySize) {
    views::SevenSegmentView view;
    views::SevenSegmentView::Digits digits;
    digits.fill(0xff);
    digits[0] = 0xc0;  // "0": a-f lit, g dark
    digits[2] = 0xbf;  // "-": only g lit
    for (const QSize size : {view.sizeHint(), QSize(600, 90), view.sizeHint()}) {
        view.resize(size);
        view.SetDigits(digits, 16);
        const Probe probe = Grab(view);
        EXPECT_EQ(probe.SegmentA(0), Lit) << size.width();
        EXPECT_EQ(probe.SegmentG(0), Dark) << size.width();
        EXPECT_EQ(probe.SegmentA(1), Dark) << size.width();
        EXPECT_EQ(probe.SegmentG(2), Lit) << size.width();
        EXPECT_EQ(probe.SegmentA(2), Dark) << size.width();
    }
    // A digit that changes shows its new picture; so does one leaving the model's digits.
    digits[0] = 0xbf;
    view.SetDigits(digits, 2);
    const Probe probe = Grab(view);
    EXPECT_EQ(probe.SegmentA(0), Dark);
    EXPECT_EQ(probe.SegmentG(0), Lit);
    EXPECT_NE(probe.SegmentG(2), Lit) << "position 2 is beyond the digit count";
    EXPECT_EQ(view.ShownAt(0), 0xbf);
    EXPECT_EQ(view.DigitCount(), 2);
}

// Segments whose state is not known are never drawn lit, whatever their byte says.
TEST(SevenSegmentViewTest, UnknownSegmentsAreNeverDrawnLit) {
    views::SevenSegmentView view;
    view.resize(view.sizeHint());
    views::SevenSegmentView::Digits digits;
    digits.fill(0x80);  // "8": every bar lit
    views::SevenSegmentView::Digits unknown{};
    unknown[1] = 0x01;  // segment a of position 1
    view.SetDigits(digits, 16);
    view.SetUnknown(unknown);
    Probe probe = Grab(view);
    EXPECT_NE(probe.SegmentA(1), Lit);
    EXPECT_EQ(probe.SegmentG(1), Lit);
    EXPECT_EQ(probe.SegmentA(0), Lit);
    EXPECT_EQ(view.UnknownAt(1), 0x01);
    view.SetUnknown({});
    probe = Grab(view);
    EXPECT_EQ(probe.SegmentA(1), Lit);
}

// Segments whose state is only assumed keep their colour under a hatch: still seen lit, but
// never drawn like a known one.
TEST(SevenSegmentViewTest, AssumedSegmentsAreDrawnInTheirStateHatched) {
    views::SevenSegmentView view;
    view.resize(900, 120);  // big enough for the hatch to show on one bar
    views::SevenSegmentView::Digits digits;
    digits.fill(0x80);
    views::SevenSegmentView::Digits assumed{};
    assumed[1] = 0x01;  // segment a of position 1
    view.SetDigits(digits, 16);
    view.SetAssumed(assumed);
    const Probe probe = Grab(view);
    auto litAlongA = [&probe](int position) {
        int lit = 0;
        int samples = 0;
        for (double x = 3.5; x <= 6.5; x += 0.05, ++samples) {
            lit += probe.At(position, x, 1.5) == Lit ? 1 : 0;
        }
        return std::pair{lit, samples};
    };
    const auto [knownLit, samples] = litAlongA(0);
    EXPECT_EQ(knownLit, samples);
    const int assumedLit = litAlongA(1).first;
    EXPECT_GT(assumedLit, 0);
    EXPECT_LT(assumedLit, samples * 9 / 10);
    EXPECT_EQ(view.AssumedAt(1), 0x01);
}

// Cells with marks (unknown, assumed, highlighted segments) are drawn from pictures of their
// digit and marks: each combination looks its own, the same in any cell (a hatch follows its
// cell), and the same when drawn again from the pictures already made.
TEST(SevenSegmentViewTest, EachDigitWithItsMarksLooksItsOwnInAnyCellAndWhenDrawnAgain) {
    struct Marks {
        const char* name;
        std::uint8_t unknown;
        std::uint8_t assumed;
        std::uint8_t highlighted;
    };
    const std::vector<Marks> marks = {
        {"none", 0, 0, 0},
        {"a lit segment highlighted", 0, 0, 0x01},
        {"a dark segment highlighted", 0, 0, 0x40},
        {"a segment assumed", 0, 0x01, 0},
        {"assumed and highlighted", 0, 0x01, 0x01},
        {"a segment unknown", 0x01, 0, 0},
        {"unknown, another highlighted", 0x01, 0, 0x02},
    };
    constexpr int Cell = 31;  // cells 7 apart are 217 pixels apart: not a hatch's period
    const int copy = static_cast<int>(marks.size());
    views::SevenSegmentView view;
    view.resize(Cell * chip::PositionCount + 8, 80);
    views::SevenSegmentView::Digits digits;
    digits.fill(0xc0);  // a "0" in every cell
    views::SevenSegmentView::Digits unknown{};
    views::SevenSegmentView::Digits assumed{};
    views::SevenSegmentView::Digits highlighted{};
    for (std::size_t i = 0; i < marks.size(); ++i) {
        for (std::size_t at : {i, i + marks.size()}) {
            unknown[at] = marks[i].unknown;
            assumed[at] = marks[i].assumed;
            highlighted[at] = marks[i].highlighted;
        }
    }
    view.SetDigits(digits, chip::PositionCount);
    view.SetUnknown(unknown);
    view.SetAssumed(assumed);
    view.SetHighlighted(highlighted);
    const QImage image = view.grab().toImage();
    auto cell = [&image](int position) {
        return image.copy(4 + Cell * (chip::PositionCount - 1 - position), 4, Cell,
                          image.height() - 8);
    };
    for (int i = 0; i < copy; ++i) {
        EXPECT_EQ(cell(i), cell(i + copy)) << marks[static_cast<std::size_t>(i)].name;
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(cell(i), cell(j)) << marks[static_cast<std::size_t>(i)].name << " against "
                                        << marks[static_cast<std::size_t>(j)].name;
        }
    }
    view.update();
    EXPECT_EQ(view.grab().toImage(), image);
}

TEST(RegisterTableTest, ListsTheRegistersByAddressFourToARowAndTheKeyWord) {
    views::RegisterTable table;
    views::RegisterTable::Registers registers{};
    registers[0x00] = 0xc0;
    registers[0x1b] = 0x27;
    registers[0x20] = 0x05;
    table.SetValues(registers, 0xdfff);
    const QStringList lines = table.Text().split('\n');
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("寄存器"));
    EXPECT_EQ(lines[1], QStringLiteral("00=c0  01=00  02=00  03=00"));
    EXPECT_EQ(lines[7], QStringLiteral("18=00  19=00  1a=00  1b=27"));
    EXPECT_EQ(lines[8], QStringLiteral("1c=00  1d=00  1e=00  20=05"));  // 0x1f is not listed
    EXPECT_EQ(lines[9], QStringLiteral("按键字=dfff"));

    // New values never change the table's size, so they never lay the window out again.
    const QSize size = table.sizeHint();
    registers.fill(0xff);
    table.SetValues(registers, 0x0000);
    EXPECT_EQ(table.sizeHint(), size);
    EXPECT_EQ(table.Value(0x1b), 0xff);
    EXPECT_EQ(table.KeyWord(), 0x0000);

    // Values not known read "??", whatever is stored.
    views::RegisterTable::Known known;
    known.fill(true);
    known[0x1b] = false;
    table.SetKnown(known, false);
    const QStringList unknown = table.Text().split('\n');
    EXPECT_EQ(unknown[7], QStringLiteral("18=ff  19=ff  1a=ff  1b=??"));
    EXPECT_EQ(unknown[9], QStringLiteral("按键字=????"));
    EXPECT_EQ(table.sizeHint(), size);

    // A value only assumed shows with "~".
    known[0x1a] = false;
    views::RegisterTable::Known assumed{};
    assumed[0x1a] = true;
    table.SetKnown(known, true);
    table.SetAssumed(assumed);
    EXPECT_EQ(table.Text().split('\n')[7], QStringLiteral("18=ff  19=ff  1a=ff~  1b=??"));
    // And drawn so: an assumed value is not drawn as the unknown one is.
    table.resize(table.sizeHint());
    const QImage assumedDrawn = table.grab().toImage();
    assumed[0x1a] = false;
    table.SetAssumed(assumed);
    EXPECT_NE(table.grab().toImage(), assumedDrawn);
}

TEST(SpiLogViewTest, KeepsTheNewestLinesAndCutsLongOnes) {
    views::SpiLogView log(3);
    for (const char* line : {"one", "two", "three", "four"}) {
        log.Append(line);
    }
    log.EndAppend();
    ASSERT_EQ(log.LineCount(), 3);
    EXPECT_EQ(log.Text(), QStringLiteral("two\nthree\nfour"));

    const std::string exact(views::SpiLogView::LineChars, 'x');
    log.Append(exact);
    log.Append(exact + "y");
    EXPECT_EQ(log.Line(1).toStdString(), exact);
    EXPECT_EQ(log.Line(2).toStdString(), exact.substr(0, exact.size() - 3) + "...");

    // UTF-8 is cut between characters, never inside one.
    std::string chinese(views::SpiLogView::LineChars - 4, 'x');
    chinese += "位置";  // three bytes each
    log.Append(chinese);
    EXPECT_EQ(log.Line(2),
              QString::fromStdString(std::string(views::SpiLogView::LineChars - 4, 'x')) +
                  QStringLiteral("..."));
    log.Append("位置 2 = 7");
    EXPECT_EQ(log.Line(2), QStringLiteral("位置 2 = 7"));

    log.Clear();
    EXPECT_EQ(log.LineCount(), 0);
    log.Append("again");
    EXPECT_EQ(log.Text(), QStringLiteral("again"));
}

// Lines of every kind drawn by the view, against the same lines drawn as text: all ASCII,
// in words behind a head of ASCII that differs from line to line (a stamp), in words alone,
// and the same words again behind other stamps (drawn from the picture made for the first).
TEST(SpiLogViewTest, DrawsEachLineAsItsTextWouldBePixelForPixel) {
    const std::vector<std::string> lines = {
        "1041 cs=1 0c 01  mode=1",
        "1042 cs=1 1b 00  第0位显示寄存器: 亮段 a b c",
        "1043 cs=2 1b 00  第0位显示寄存器: 亮段 a b c",
        "987654 cs=1 1b 00  第0位显示寄存器: 亮段 a b c",
        "按键字=12ab 1 2",
        "1044 按键字=12ab",
        "1045按键 x",
    };
    views::SpiLogView log(lines.size());
    log.resize(520, QFontMetrics(log.font()).lineSpacing() * static_cast<int>(lines.size() + 1) +
                        log.horizontalScrollBar()->sizeHint().height() + 8);
    for (const std::string& line : lines) {
        log.Append(line);
    }
    log.EndAppend();
    const QImage drawn = log.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    QImage text(drawn.size(), QImage::Format_RGB32);
    text.fill(log.palette().color(QPalette::Base));
    QPainter painter(&text);
    painter.setFont(log.font());
    painter.setPen(log.palette().color(QPalette::Text));
    const QFontMetrics metrics(log.font());
    for (std::size_t row = 0; row < lines.size(); ++row) {
        painter.drawText(QPoint(metrics.horizontalAdvance(QLatin1Char('0')),
                                static_cast<int>(row) * metrics.lineSpacing() + metrics.ascent()),
                         QString::fromStdString(lines[row]));
    }
    painter.end();
    EXPECT_EQ(drawn, text);
    // Drawn again, from the pictures made the first time: the same.
    log.viewport()->repaint();
    EXPECT_EQ(log.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32), drawn);
}

// A log view on screen, fed as a window feeds it: runs of lines, one EndAppend each.
struct ShownLog {
    views::SpiLogView log{100};
    int next = 0;

    ShownLog() {
        log.resize(300, 120);
        log.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&log));
    }
    void Add(int lines) {
        for (int i = 0; i < lines; ++i, ++next) {
            log.Append("line " + std::to_string(next) + std::string(next % 7 * 4, '-'));
        }
        log.EndAppend();
        QApplication::processEvents();  // painted and put on screen
    }
    int LineHeight() const { return QFontMetrics(log.font()).lineSpacing(); }
    // What the screen shows now, against the view drawn whole from its lines.
    bool ScreenIsTheWholeDrawing() {
        const QImage screen = log.screen()->grabWindow(log.winId()).toImage();
        const QImage drawn = log.grab().toImage();
        return screen.convertToFormat(QImage::Format_RGB32) ==
               drawn.convertToFormat(QImage::Format_RGB32);
    }
};

// Lines already shown are moved on screen, not drawn again, and the screen always ends up as
// the view drawn whole would be: following, filling the view, scrolled back, the ring full.
TEST(SpiLogViewTest, AnAppendDrawsOnlyTheNewLinesAndTheScreenMatchesTheWholeDrawing) {
    ShownLog shown;
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"a few lines, the view not full", [&] { shown.Add(2); }},
        {"the view filled past its height", [&] { shown.Add(9); }},
        {"one line while following", [&] { shown.Add(1); }},
        {"three lines while following", [&] { shown.Add(3); }},
        {"more lines than the view holds", [&] { shown.Add(20); }},
        {"the ring full, one line",
         [&] {
             shown.Add(70);
             shown.Add(1);
         }},
        {"scrolled back, the ring full",
         [&] {
             shown.log.verticalScrollBar()->setValue(10);
             QApplication::processEvents();
             shown.Add(4);
         }},
        {"scrolled sideways, following again",
         [&] {
             shown.log.horizontalScrollBar()->setValue(8);
             shown.log.verticalScrollBar()->setValue(shown.log.verticalScrollBar()->maximum());
             QApplication::processEvents();
             shown.Add(2);
         }},
    };
    for (const auto& [what, step] : steps) {
        step();
        EXPECT_TRUE(shown.ScreenIsTheWholeDrawing()) << what;
    }

    testsupport::PaintCounter paints(*shown.log.viewport());
    for (int lines : {1, 2, 3}) {
        paints.Reset();
        shown.Add(lines);
        EXPECT_LE(paints.Painted().boundingRect().height(), lines * shown.LineHeight() + 1)
            << lines << " new lines repaint the whole view";
        EXPECT_TRUE(shown.ScreenIsTheWholeDrawing()) << lines;
    }
}

TEST(SpiLogViewTest, FollowsTheNewestLineUnlessScrolledBackWhereTheSameLinesStay) {
    views::SpiLogView log(100);
    log.resize(300, 120);
    log.show();
    auto fill = [&log](int from, int to) {
        for (int i = from; i < to; ++i) {
            log.Append("line " + std::to_string(i));
        }
        log.EndAppend();
    };
    fill(0, 50);
    QScrollBar* bar = log.verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());  // following
    fill(50, 60);
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(20);  // the user looks at line 20 at the top
    EXPECT_EQ(log.Line(bar->value()), QStringLiteral("line 20"));
    fill(60, 70);  // nothing pushed out yet: the view stays
    EXPECT_EQ(log.Line(bar->value()), QStringLiteral("line 20"));
    fill(70, 110);  // ten lines pushed out of the ring: still line 20 at the top
    EXPECT_EQ(log.Line(0), QStringLiteral("line 10"));
    EXPECT_EQ(log.Line(bar->value()), QStringLiteral("line 20"));
}

// The selection stays with its line (and its tag) while the ring drops older ones, is let
// go, said once, when its line drops out or the log is cleared, and is scrolled into view.
TEST(SpiLogViewTest, TheSelectionStaysWithItsLineUntilItDropsOut) {
    views::SpiLogView log(10);
    log.resize(300, 60);
    log.show();
    int said = 0;
    QObject::connect(&log, &views::SpiLogView::SelectionChanged, [&said] { ++said; });
    const auto fill = [&log](int from, int to) {
        for (int i = from; i < to; ++i) {
            log.Append("line " + std::to_string(i), 1000 + static_cast<std::uint64_t>(i));
        }
        log.EndAppend();
    };
    fill(0, 10);
    log.SelectLine(4);
    EXPECT_EQ(said, 1);
    EXPECT_EQ(log.Tag(log.SelectedLine()), 1004u);
    QScrollBar* bar = log.verticalScrollBar();
    EXPECT_LE(bar->value(), 4);  // in view
    fill(10, 13);                // three older lines dropped: the same line, three places up
    EXPECT_EQ(log.SelectedLine(), 1);
    EXPECT_EQ(log.Line(log.SelectedLine()), QStringLiteral("line 4"));
    EXPECT_EQ(said, 1);
    fill(13, 15);  // its line dropped
    EXPECT_EQ(log.SelectedLine(), -1);
    EXPECT_EQ(said, 2);
    log.SelectLine(99);  // not a line kept: nothing selected, nothing said
    EXPECT_EQ(said, 2);
    log.SelectLine(9);
    log.Clear();
    EXPECT_EQ(log.SelectedLine(), -1);
    EXPECT_EQ(said, 4);
}

}  // namespace
