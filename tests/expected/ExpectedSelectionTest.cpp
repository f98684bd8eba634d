// The expected display's window with a line of its log selected: the ports as they were
// right after that line's transfer (from the display's ring, or from a whole file replayed),
// the segments its command changed outlined, and the way back to the live picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <array>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <vector>

#include "expected/ExpectedDisplay.h"
#include "expected/ExpectedDisplayWindow.h"
#include "expected/ExpectedPortPanel.h"
#include "expected/ExpectedTexts.h"
#include "expected/SpiLogReplay.h"
#include "tests/support/VirtualClock.h"
#include "views/RegisterTable.h"
#include "views/SevenSegmentView.h"
#include "views/SpiLogView.h"

namespace {

using expected::ExpectedDisplay;
using expected::ExpectedDisplayWindow;
using Digits = std::array<std::uint8_t, chip::PositionCount>;

constexpr int Vt4412 = 2;  // 16 digits, chip select

struct Command {
    std::uint8_t address;
    std::uint8_t data;
};

void Send(ExpectedDisplay& display, std::uint32_t chipSelect, const std::vector<Command>& commands,
          std::int32_t result = 0) {
    std::vector<std::uint8_t> tx;
    for (const Command& c : commands) {
        tx.push_back(c.address);
        tx.push_back(c.data);
    }
    const std::vector<std::uint8_t> rx(result == 0 ? tx.size() : 0, 0xff);
    display.TransferDone(chipSelect, tx.data(), tx.size(), rx.data(), rx.size(), result);
}

Digits ShownOn(const expected::ExpectedPortPanel& panel) {
    Digits shown{};
    for (int p = 0; p < chip::PositionCount; ++p) {
        shown[static_cast<std::size_t>(p)] = panel.Digits()->ShownAt(p);
    }
    return shown;
}

Digits HighlightedOn(const expected::ExpectedPortPanel& panel) {
    Digits marked{};
    for (int p = 0; p < chip::PositionCount; ++p) {
        marked[static_cast<std::size_t>(p)] = panel.Digits()->HighlightedAt(p);
    }
    return marked;
}

struct SelectionTest : ::testing::Test {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    ExpectedDisplay display;
    ExpectedDisplayWindow window{display};
    views::SpiLogView& log = *window.TrafficView();

    SelectionTest() {
        display.SetModel(1, Vt4412);
        display.SetModel(2, Vt4412);
        window.show();
    }
    void Digit(std::uint8_t position, std::uint8_t segments) {
        Send(display, 1, {{position, segments}});
        window.Refresh();
    }
    QPoint RowCentre(int row) const {
        const int height =
            log.viewport()->height() / std::max(log.verticalScrollBar()->pageStep(), 1);
        return {20, row * height + height / 2};
    }
};

// A click on a line shows that transfer's state and holds; the arrow keys move on; Esc lets
// go, live again and no longer held; a click below the last line lets go as well.
TEST_F(SelectionTest, ALineSelectedShowsThePortsRightAfterItsTransferAndEscGoesLive) {
    Digit(0, 0xc0);  // "0"
    Digit(0, 0xf9);  // "1"
    Digit(1, 0xa4);  // "2" beside it
    ASSERT_EQ(log.LineCount(), 3);
    const Digits live = ShownOn(*window.Port(1));

    QTest::mouseClick(log.viewport(), Qt::LeftButton, {}, RowCentre(0));
    ASSERT_EQ(log.SelectedLine(), 0);
    EXPECT_EQ(window.Port(1)->Digits()->ShownAt(0), 0xc0);
    EXPECT_EQ(window.Port(1)->Digits()->UnknownAt(1), 0xff);  // not yet written then
    EXPECT_TRUE(window.HoldBox()->isChecked());
    EXPECT_TRUE(window.LiveButton()->isEnabled());
    EXPECT_EQ(window.StateNote()->text(),
              platform::Tr(expected::texts::ShowingSelected).arg(1).arg(0));  // sequence, ms

    QTest::keyClick(&log, Qt::Key_Down);
    EXPECT_EQ(window.Port(1)->Digits()->ShownAt(0), 0xf9);
    Digit(0, 0x80);  // arrives while held: the picture stays
    EXPECT_EQ(window.Port(1)->Digits()->ShownAt(0), 0xf9);

    QTest::keyClick(&log, Qt::Key_Escape);
    EXPECT_EQ(log.SelectedLine(), -1);
    EXPECT_FALSE(window.HoldBox()->isChecked());
    EXPECT_FALSE(window.LiveButton()->isEnabled());
    EXPECT_EQ(window.Port(1)->Digits()->ShownAt(0), 0x80);
    EXPECT_EQ(window.Port(1)->Digits()->ShownAt(1), live[1]);
    EXPECT_EQ(log.LineCount(), 4);  // caught up

    QTest::mouseClick(log.viewport(), Qt::LeftButton, {}, RowCentre(1));
    EXPECT_EQ(log.SelectedLine(), 1);
    QTest::mouseClick(log.viewport(), Qt::LeftButton, {}, RowCentre(6));
    EXPECT_EQ(log.SelectedLine(), -1);
    EXPECT_EQ(window.Port(1)->Digits()->ShownAt(0), 0x80);
}

// Letting go of Hold, or "回到实时", lets go of the line too.
TEST_F(SelectionTest, LettingGoOfHoldOrTheLiveButtonEndsTheSelection) {
    Digit(0, 0xc0);
    Digit(0, 0xf9);
    for (QAbstractButton* letGo : {static_cast<QAbstractButton*>(window.HoldBox()),
                                   static_cast<QAbstractButton*>(window.LiveButton())}) {
        log.SelectLine(0);
        ASSERT_EQ(window.Port(1)->Digits()->ShownAt(0), 0xc0);
        letGo->click();
        EXPECT_EQ(log.SelectedLine(), -1) << letGo->objectName().toStdString();
        EXPECT_FALSE(window.HoldBox()->isChecked());
        EXPECT_EQ(window.Port(1)->Digits()->ShownAt(0), 0xf9);
        EXPECT_EQ(window.StateNote()->text(), platform::Tr(expected::texts::ShowingLive));
    }
}

// A line whose transfer the ring no longer keeps says so, and claims nothing of the digits.
TEST_F(SelectionTest, ALineOlderThanTheRingSaysSoInsteadOfAWrongPicture) {
    Digit(0, 0xc0);
    window.HoldBox()->setChecked(true);  // the log keeps the old line on screen
    for (std::size_t i = 0; i < ExpectedDisplay::TrafficCapacity; ++i) {
        Send(display, 1, {{0, 0xf9}});
    }
    log.SelectLine(0);
    EXPECT_EQ(window.StateNote()->text(),
              platform::Tr(expected::texts::SelectedTooOld).arg(ExpectedDisplay::TrafficCapacity));
    EXPECT_EQ(window.Port(1)->Digits()->UnknownAt(0), 0xff);
    EXPECT_EQ(HighlightedOn(*window.Port(1)), Digits{});

    window.HoldBox()->setChecked(false);
    log.SelectLine(log.LineCount() - 1);  // the newest: kept
    EXPECT_EQ(window.Port(1)->Digits()->ShownAt(0), 0xf9);
    EXPECT_EQ(window.Port(1)->Digits()->UnknownAt(0), 0);
}

struct HighlightCase {
    const char* name;
    std::vector<Command> before;  // one transfer on port 1
    std::uint32_t chipSelect;     // of the command
    Command command;
    std::int32_t result;
    Digits changed;  // port 1's outlined segments
};

void PrintTo(const HighlightCase& c, std::ostream* out) {
    *out << c.name;
}

Digits Only(std::size_t position, std::uint8_t segments) {
    Digits d{};
    d[position] = segments;
    return d;
}

Digits AllBut(std::size_t position, std::uint8_t segments) {
    Digits d{};
    d.fill(segments);
    d[position] = 0;
    return d;
}

class HighlightTest : public SelectionTest, public ::testing::WithParamInterface<HighlightCase> {};

// Exactly the segments the command changed (lit or dark, or known where they were not) are
// outlined: live after it arrives, and with its line selected.
TEST_P(HighlightTest, OutlinesExactlyTheSegmentsTheCommandChanged) {
    const HighlightCase& c = GetParam();
    Send(display, 1, c.before);
    window.Refresh();
    Send(display, c.chipSelect, {c.command}, c.result);
    window.Refresh();
    EXPECT_EQ(HighlightedOn(*window.Port(1)), c.changed) << "live";
    log.SelectLine(log.LineCount() - 1);
    EXPECT_EQ(HighlightedOn(*window.Port(1)), c.changed) << "selected";
    log.SelectLine(-1);
}

INSTANTIATE_TEST_SUITE_P(
    Expected, HighlightTest,
    ::testing::Values(
        HighlightCase{"ADigitWrittenAnew", {{0, 0xc0}}, 1, {0, 0xf9}, 0, Only(0, 0x39)},
        HighlightCase{"TheSameAgain", {{0, 0xc0}}, 1, {0, 0xc0}, 0, Digits{}},
        HighlightCase{"AnUnknownDigitWritten", {{0, 0xc0}}, 1, {3, 0xc0}, 0, Only(3, 0xff)},
        HighlightCase{"ADecodedSeven", {{2, 0xff}}, 1, {0x1b, 0x27}, 0, Only(2, 0x07)},
        HighlightCase{"OneSegmentLit", {{2, 0xff}}, 1, {0x1c, 0x11}, 0, Only(2, 0x02)},
        HighlightCase{"EveryDigitAtOnce", {{0, 0xc0}}, 1, {0x1d, 0xc0}, 0, AllBut(0, 0xff)},
        HighlightCase{"AFailedWriteClaimsNothing", {{0, 0xc0}}, 1, {0, 0xf9}, -4, Digits{}},
        HighlightCase{"TheOtherPortsCommand", {{0, 0xc0}}, 2, {0, 0xf9}, 0, Digits{}}),
    [](const auto& info) { return std::string(info.param.name); });

// Live, the outline goes when its moment is over; a selected line's stays. (The moment is
// cut short here: its end is what is looked at, not its length.)
TEST_F(SelectionTest, TheLiveOutlineFadesAndTheSelectedOneStays) {
    Digit(0, 0xc0);
    Digit(0, 0xf9);
    ASSERT_EQ(window.Port(1)->Digits()->HighlightedAt(0), 0x39);
    auto* fade = window.findChild<QTimer*>("highlightTimer");
    ASSERT_NE(fade, nullptr);
    ASSERT_TRUE(fade->isActive());
    fade->start(0);
    QTRY_VERIFY(!fade->isActive());
    EXPECT_EQ(window.Port(1)->Digits()->HighlightedAt(0), 0);

    log.SelectLine(1);
    EXPECT_EQ(window.Port(1)->Digits()->HighlightedAt(0), 0x39);
    fade->start(0);
    QTRY_VERIFY(!fade->isActive());
    EXPECT_EQ(window.Port(1)->Digits()->HighlightedAt(0), 0x39);
}

// An outline whose moment ends while the window is not on screen is not drawn away there (a
// paint no one sees); it goes at the look that catches up when the window is back.
TEST_F(SelectionTest, AnOutlineFadingUnseenGoesWhenTheWindowIsBack) {
    Digit(0, 0xc0);
    Digit(0, 0xf9);
    auto* fade = window.findChild<QTimer*>("highlightTimer");
    ASSERT_NE(fade, nullptr);
    window.hide();
    fade->start(0);
    QTRY_VERIFY(!fade->isActive());
    EXPECT_EQ(window.Port(1)->Digits()->HighlightedAt(0), 0x39);  // nothing touched unseen
    window.show();
    QTRY_COMPARE(window.Port(1)->Digits()->HighlightedAt(0), 0);
}

// A replayed file longer than the ring: every line's state can be shown, the first as
// well as the last, stepping by the buttons.
TEST(ExpectedReplayWindow, StepsThroughAFileLongerThanTheRing) {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    std::ostringstream file;
    file << "0 open\n";
    const int transfers = static_cast<int>(ExpectedDisplay::TrafficCapacity) + 100;
    for (int i = 0; i < transfers; ++i) {
        file << i + 1 << " cs=1 tx=00 " << std::hex << std::setw(2) << std::setfill('0')
             << (i % 256) << std::dec << " rx=ff ff\n";
    }
    std::istringstream in(file.str());
    const auto loaded = expected::SpiLogReplay::Read(in, "board.log", {Vt4412, Vt4412});
    ASSERT_TRUE(loaded.replay);
    ExpectedDisplay display;
    loaded.replay->FeedTo(display);
    // A note as long as a real file's, which wraps over several lines.
    const QString note = QString("board.log: ").repeated(40);
    ExpectedDisplayWindow window(display, *loaded.replay, 1 + transfers, note);
    window.SizeToContents();
    window.show();
    for (int port : {1, 2}) {  // the notes take no room from the registers
        const QWidget* registers = window.Port(port)->Registers();
        EXPECT_GE(registers->height(), registers->sizeHint().height()) << "port " << port;
    }
    views::SpiLogView& log = *window.TrafficView();
    ASSERT_EQ(log.LineCount(), 1 + transfers);  // the whole file

    window.StepButton(0)->click();  // first: the open
    EXPECT_EQ(window.Port(1)->Digits()->UnknownAt(0), 0xff);
    window.StepButton(2)->click();  // next: the first write, long out of any ring
    EXPECT_EQ(log.SelectedLine(), 1);
    EXPECT_EQ(window.Port(1)->Digits()->ShownAt(0), 0x00);
    EXPECT_EQ(window.Port(1)->Digits()->UnknownAt(0), 0);
    window.StepButton(2)->click();
    EXPECT_EQ(window.Port(1)->Digits()->ShownAt(0), 0x01);
    EXPECT_EQ(window.Port(1)->Digits()->HighlightedAt(0), 0x01);
    window.StepButton(3)->click();  // last
    EXPECT_EQ(log.SelectedLine(), transfers);
    EXPECT_EQ(window.Port(1)->Digits()->ShownAt(0), (transfers - 1) % 256);
    window.StepButton(1)->click();  // previous
    EXPECT_EQ(window.Port(1)->Digits()->ShownAt(0), (transfers - 2) % 256);
    QTest::keyClick(&log, Qt::Key_Escape);  // the file's end
    EXPECT_EQ(window.StateNote()->text(), platform::Tr(expected::texts::ShowingEnd));
    EXPECT_EQ(window.Port(1)->Digits()->ShownAt(0), (transfers - 1) % 256);
}

}  // namespace
