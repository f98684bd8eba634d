// The expected display's window offscreen, fed as the bus feeds it: from other threads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <atomic>
#include <functional>
#include <ostream>
#include <thread>
#include <vector>

#include "expected/ExpectedDisplay.h"
#include "expected/ExpectedDisplayWindow.h"
#include "expected/ExpectedPortPanel.h"
#include "tests/support/VirtualClock.h"
#include "views/SevenSegmentView.h"
#include "views/SpiLogView.h"

namespace {

struct WindowTest : ::testing::Test {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    expected::ExpectedDisplay display;
    expected::ExpectedDisplayWindow window{display};

    WindowTest() {
        display.SetModel(1, 2);
        window.show();
    }
    void Send(std::uint8_t address, std::uint8_t data) {
        const std::uint8_t tx[] = {address, data};
        const std::uint8_t rx[] = {0xff, 0xff};
        display.TransferDone(1, tx, 2, rx, 2, 0);
    }
    void SendOn(std::uint32_t chipSelect, std::uint8_t address, std::uint8_t data) {
        const std::uint8_t tx[] = {address, data};
        display.TransferDone(chipSelect, tx, 2, nullptr, 0, 0);
    }
    QString ShownTraffic() {
        window.Refresh();
        return window.TrafficView()->Text();
    }
};

struct FilterCase {
    const char* name;
    int choice;  // the filter's index
    const char* shown;
};

void PrintTo(const FilterCase& c, std::ostream* out) {
    *out << c.name;
}

class PortFilterTest : public WindowTest, public ::testing::WithParamInterface<FilterCase> {};

// Both ports, or one: a transfer selecting both ports passes either, an open always shows.
TEST_P(PortFilterTest, ShowsTheTransfersOfThePortsChosenFromTheWholeRing) {
    SendOn(1, 0x1b, 0x01);
    SendOn(2, 0x1b, 0x02);
    display.BridgeOpened();
    SendOn(3, 0x1d, 0xff);
    window.PortFilter()->setCurrentIndex(GetParam().choice);
    EXPECT_EQ(ShownTraffic(), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Expected, PortFilterTest,
                         ::testing::Values(FilterCase{"Both", 0,
                                                      "0 cs=1 1b 01  译码寄存器: 位置 0 = 1\n"
                                                      "0 cs=2 1b 02  译码寄存器: 位置 0 = 2\n"
                                                      "0 —— 桥接芯片已打开：显示回到未知 ——\n"
                                                      "0 cs=3 1d ff  群操作寄存器: 全部位置 全暗"},
                                           FilterCase{"Port1", 1,
                                                      "0 cs=1 1b 01  译码寄存器: 位置 0 = 1\n"
                                                      "0 —— 桥接芯片已打开：显示回到未知 ——\n"
                                                      "0 cs=3 1d ff  群操作寄存器: 全部位置 全暗"},
                                           FilterCase{"Port2", 2,
                                                      "0 cs=2 1b 02  译码寄存器: 位置 0 = 2\n"
                                                      "0 —— 桥接芯片已打开：显示回到未知 ——\n"
                                                      "0 cs=3 1d ff  群操作寄存器: 全部位置 全暗"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Held, the digits and the traffic stand still while the display goes on; let go, both
// catch up with everything that came meanwhile.
TEST_F(WindowTest, HoldFreezesThePictureAndTheTrafficTogetherAndLettingGoCatchesUp) {
    Send(0x1b, 0x27);
    ASSERT_EQ(ShownTraffic().count('\n'), 0);
    window.HoldBox()->setChecked(true);
    const std::uint64_t before = display.Changes();
    Send(0x1b, 0x15);
    Send(0x1b, 0x36);
    window.Refresh();
    EXPECT_EQ(display.Changes(), before + 2);  // still counted
    EXPECT_EQ(window.TrafficView()->LineCount(), 1);
    EXPECT_NE(window.Port(1)->Digits()->UnknownAt(1), 0);  // as it was
    window.HoldBox()->setChecked(false);
    EXPECT_EQ(window.TrafficView()->LineCount(), 3);
    EXPECT_EQ(window.Port(1)->Digits()->UnknownAt(1), 0);
    EXPECT_EQ(window.Port(1)->Digits()->UnknownAt(3), 0);
}

TEST_F(WindowTest, SavesTheTrafficShownAsTextAndTellsWhyWhenItCannot) {
    Send(0x1b, 0x27);
    Send(0x1b, 0x13);
    const QString text = ShownTraffic();
    const QString path = QDir::temp().filePath(
        QStringLiteral("expected-traffic-%1.txt").arg(QCoreApplication::applicationPid()));
    QString error;
    ASSERT_TRUE(window.SaveTraffic(path, &error)) << error.toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), text + '\n');
    saved.close();
    QFile::remove(path);

    const QString nowhere = QDir::temp().filePath(QStringLiteral("no-such-folder/traffic.txt"));
    EXPECT_FALSE(window.SaveTraffic(nowhere, &error));
    EXPECT_TRUE(error.contains(nowhere)) << error.toStdString();
}

TEST_F(WindowTest, NothingChangingLeavesTheWindowNothingToLookAt) {
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window.LookScheduled(); }));
    QApplication::processEvents();
    EXPECT_FALSE(window.LookScheduled());
    // A change is looked at once, and then nothing again.
    Send(0x1b, 0x27);
    EXPECT_TRUE(window.LookScheduled());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window.LookScheduled(); }));
    EXPECT_EQ(window.Port(1)->Digits()->UnknownAt(2), 0);
    EXPECT_EQ(window.TrafficView()->Text(),
              QStringLiteral("0 cs=1 1b 27  译码寄存器: 位置 2 = 7  回复 ffff：无按键按下"));
}

// The log tells where the display went back to unknown: an open of the bridge is a line
// of its own between the transfers before and after it.
TEST_F(WindowTest, AnOpenOfTheBridgeIsALineInTheLog) {
    Send(0x1b, 0x27);
    clock.SleepUs(5678000);
    display.BridgeOpened();
    clock.SleepUs(2000);
    Send(0x1b, 0x13);
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.TrafficView()->Text().count('\n') == 2; }));
    EXPECT_EQ(window.TrafficView()->Text(),
              QStringLiteral("0 cs=1 1b 27  译码寄存器: 位置 2 = 7  回复 ffff：无按键按下\n"
                             "5678 —— 桥接芯片已打开：显示回到未知 ——\n"
                             "5680 cs=1 1b 13  译码寄存器: 位置 1 = 3  回复 ffff：无按键按下"));
    EXPECT_NE(window.Port(1)->Digits()->UnknownAt(2), 0);  // forgotten by the open
}

// A loss of the connection is a line of its own too, and the display goes back to unknown;
// a write's line shows the reply the chip gave, its keys numbered as the card shows them.
TEST_F(WindowTest, ALossOfTheConnectionIsALineInTheLog) {
    const std::uint8_t tx[] = {0x1b, 0x27};
    const std::uint8_t rx[] = {0xfe, 0xff};
    display.TransferDone(1, tx, 2, rx, 2, 0);
    clock.SleepUs(4321000);
    display.ConnectionLost(clock.NowUs() / 1000);
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.TrafficView()->Text().count('\n') == 1; }));
    EXPECT_EQ(window.TrafficView()->Text(),
              QStringLiteral("0 cs=1 1b 27  译码寄存器: 位置 2 = 7  回复 fffe：按键 8 按下\n"
                             "4321 —— 连接中断：显示回到未知 ——"));
    EXPECT_NE(window.Port(1)->Digits()->UnknownAt(2), 0);  // forgotten with the connection
}

// Each line carries the milliseconds the SPI log file gives its transfer: those since the
// start the display is told (the log's), on the program clock.
TEST_F(WindowTest, EachLineIsStampedAsTheSpiLogStampsItsTransfer) {
    clock.SleepUs(1000000);
    display.StampFrom(clock.NowUs() / 1000 - 250);  // a log made a quarter second earlier
    clock.SleepUs(1234000);
    Send(0x1b, 0x27);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window.TrafficView()->Text().isEmpty(); }));
    EXPECT_EQ(window.TrafficView()->Text(),
              QStringLiteral("1484 cs=1 1b 27  译码寄存器: 位置 2 = 7  回复 ffff：无按键按下"));
}

// The bus threads write while the window reads: what it shows at the end is the last write,
// and every transfer is in the traffic in order.
TEST_F(WindowTest, TransfersFromOtherThreadsAreShownWhileTheWindowLooks) {
    constexpr int Values = 200;
    std::atomic<bool> done{false};
    std::thread bus([&] {
        for (int i = 0; i < Values; ++i) {
            Send(0x1b, static_cast<std::uint8_t>(0x00 | (i % 10)));
            Send(0x1d, 0xff);  // the group write keeps every other digit known and dark
        }
        done = true;
    });
    while (!done.load()) {
        window.Refresh();
        QApplication::processEvents();
    }
    bus.join();
    window.Refresh();
    views::SevenSegmentView& digits = *window.Port(1)->Digits();
    EXPECT_EQ(digits.ShownAt(0), 0xff);
    EXPECT_EQ(digits.UnknownAt(0), 0);
    const views::SpiLogView& traffic = *window.TrafficView();
    ASSERT_EQ(traffic.LineCount(), 2 * Values);
    EXPECT_EQ(traffic.Line(2 * Values - 2),
              QStringLiteral("0 cs=1 1b 09  译码寄存器: 位置 0 = 9  回复 ffff：无按键按下"));
    EXPECT_EQ(traffic.Line(2 * Values - 1),
              QStringLiteral("0 cs=1 1d ff  群操作寄存器: 全部位置 全暗  回复 ffff：无按键按下"));
}

// The note under a port's digits says what of its picture is unknown or only assumed, and
// follows the snapshots shown one after the other, back to an earlier note too.
TEST(ExpectedPortPanel, TheNoteSaysWhatIsUnknownOrAssumedAsEachSnapshotIsShown) {
    struct NoteCase {
        const char* name;
        std::function<void(expected::ExpectedSnapshot&)> make;
        const char* note;
    };
    const std::vector<NoteCase> cases = {
        {"all known", [](expected::ExpectedSnapshot&) {}, "显示状态已知"},
        {"a digit unknown", [](expected::ExpectedSnapshot& s) { s.unknownShown[1] = 0x04; },
         "未知：数字"},
        {"a digit unknown, blinking and decoding assumed",
         [](expected::ExpectedSnapshot& s) {
             s.unknownShown[0] = 0x01;
             s.blinkAssumed = true;
             s.decodeAssumed = true;
         },
         "未知：数字  假定：闪烁、扩展位译码"},
        {"unknown beyond the digit count",
         [](expected::ExpectedSnapshot& s) { s.unknownShown[5] = 0x01; }, "显示状态已知"},
        {"mapping assumed, an undefined command",
         [](expected::ExpectedSnapshot& s) {
             s.mappingAssumed = true;
             s.undefinedCommand = true;
         },
         "假定：扩展位映射、未定义的指令"},
        {"a digit assumed", [](expected::ExpectedSnapshot& s) { s.assumedShown[3] = 0x80; },
         "假定：数字"},
        {"all known again", [](expected::ExpectedSnapshot&) {}, "显示状态已知"},
    };
    expected::ExpectedPortPanel panel(1);
    for (const NoteCase& c : cases) {
        expected::ExpectedSnapshot snapshot;
        snapshot.chip.digitCount = 4;
        c.make(snapshot);
        panel.Show(snapshot);
        EXPECT_EQ(panel.UnknownNote()->text(), QString::fromUtf8(c.note)) << c.name;
    }
}

}  // namespace
