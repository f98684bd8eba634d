/*
 * Drives the virtual board's window with simulated mouse clicks and USB reports, then compares
 * what its widgets show with the board's own state. Traffic goes in through the HID side and comes
 * out as digits, log lines and counters after a look, which a test either forces with Refresh() or
 * waits for in the event loop. LookScheduled() tells whether such a look is still due, which lets
 * the later tests check that an idle board causes none. Most time-dependent checks step a virtual
 * clock instead of waiting in real time.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/PaintCounter.h"
#include "tests/support/VirtualClock.h"
#include "tests/virtualboard/Reports.h"
#include "views/KeypadView.h"
#include "views/SevenSegmentView.h"
#include "views/SpiLogView.h"
#include "virtualboard/PortPanel.h"
#include "virtualboard/VirtualBoard.h"
#include "virtualboard/VirtualBoardWindow.h"

using namespace virtualboard;

namespace {

// The order of the members matters, since they are built from top to bottom and destroyed in
// reverse. The clock comes before the board and window that run under it, the window refers to the
// board and so has to go before it, and the device, opened from the board's bus, is closed first.
struct WindowTest : ::testing::Test {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    VirtualBoard board{Pacing::Accounted};
    VirtualBoardWindow window{board};
    std::unique_ptr<hid::HidDevice> device;  // opened once, as a driver keeps it open

    WindowTest() { window.show(); }

    template <typename T>
    T* Find(const char* name) {
        // A missing widget is recorded as a failure but doesn't stop the test, so null is still
        // returned and a caller that uses the result at once would crash. The names have to match
        // the object names set in the window.
        T* widget = window.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Sends one command to port 1 through the board's USB side, as a driver would.
    void SendToPort1(std::uint8_t address, std::uint8_t data) {
        // The first call opens the device and so adds an open line to the wire log; later calls
        // reuse it and add only their transfer. The ASSERT leaves just this helper, not the test
        // that called it.
        if (!device) {
            std::string why;
            device = board.HidBus().Open(0x04d8, 0x00de, 0, &why);
            ASSERT_NE(device, nullptr) << why;
        }
        Report response{};
        // Four exchanges make one SPI transfer: pin settings, SPI settings, the two bytes, then an
        // empty transfer request that completes it. In 0x1fe bit 0 is the one cleared, which
        // selects port 1 and is logged as cs=1. Tests that check the counters rely on these
        // numbers: 4 exchanges, 1 transfer and 2 bytes a call.
        for (const Report& request :
             {vbtest::BoardPinSettings(), vbtest::SpiSettingsRequest(1000000, 0x1fe, 2),
              vbtest::TransferRequest({address, data}), vbtest::TransferRequest()}) {
            device->WriteReport(request.data());
            device->ReadReport(response.data(), 250);
        }
    }
};

TEST_F(WindowTest, TheWindowIsTheVirtualBoardsWithBothPorts) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("虚拟板"));
    EXPECT_EQ(window.Port(1)->title(), QStringLiteral("接口1"));
    EXPECT_EQ(window.Port(2)->title(), QStringLiteral("接口2"));
    EXPECT_EQ(window.Port(1)->ModelCombo()->count(), 5);
}

TEST_F(WindowTest, AKeyIsPressedOnTheChipWhileTheMouseHoldsIt) {
    QPushButton* key5 = window.Port(1)->Keypad()->Key(5);
    QTest::mousePress(key5, Qt::LeftButton);
    // A pressed key clears its bit: 0xdfff is 0xffff without bit 13. The key line flips on each
    // press and each release, so it is false while this first key is held and true again
    // afterwards. Port 2 has to stay at 0xffff, as the ports don't share keys.
    EXPECT_EQ(board.Snapshot(1).keyWord, 0xdfff);
    EXPECT_FALSE(board.Snapshot(1).keyLine);
    EXPECT_EQ(board.Snapshot(2).keyWord, 0xffff);
    QTest::mouseRelease(key5, Qt::LeftButton);
    EXPECT_EQ(board.Snapshot(1).keyWord, 0xffff);
    EXPECT_TRUE(board.Snapshot(1).keyLine);

    QTest::mouseClick(window.Port(2)->Keypad()->Key(8), Qt::LeftButton);
    EXPECT_EQ(board.Snapshot(2).keyWord, 0xffff);  // released again
    EXPECT_TRUE(board.Snapshot(2).keyLine);        // toggled twice
}

TEST_F(WindowTest, UnplugAndPlugInButtonsMoveTheBoardsPlug) {
    auto* unplug = Find<QPushButton>("unplugButton");
    auto* plugIn = Find<QPushButton>("plugInButton");
    // The board starts plugged in, so only the unplug button can be used at first; the two buttons
    // swap as the plug moves.
    EXPECT_FALSE(plugIn->isEnabled());
    QTest::mouseClick(unplug, Qt::LeftButton);
    EXPECT_FALSE(board.PluggedIn());
    EXPECT_EQ(board.HidBus().Count(0x04d8, 0x00de), 0);
    EXPECT_FALSE(unplug->isEnabled());
    QTest::mouseClick(plugIn, Qt::LeftButton);
    EXPECT_TRUE(board.PluggedIn());
}

TEST_F(WindowTest, FaultButtonsArmTheirFaultAndTheBoxRefusesOpening) {
    QTest::mouseClick(Find<QPushButton>("failStatusButton"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>("failTransferButton"), Qt::LeftButton);
    // A second click arms a second failure instead of replacing the first, hence the 2 below.
    QTest::mouseClick(Find<QPushButton>("failTransferButton"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>("failPinReadButton"), Qt::LeftButton);
    EXPECT_EQ(board.Faults().Armed(Fault::StatusPoll), 1);
    EXPECT_EQ(board.Faults().Armed(Fault::Transfer), 2);
    EXPECT_EQ(board.Faults().Armed(Fault::PinRead), 1);
    Find<QCheckBox>("refuseOpenBox")->setChecked(true);
    EXPECT_TRUE(board.Faults().OpenRefused());
}

TEST_F(WindowTest, TheModelChoiceChangesTheChipAndItsDigits) {
    window.Port(2)->ModelCombo()->setCurrentIndex(4);
    // The chip takes the new model at once, while the digits follow only at the next look, so
    // Refresh() has to come before the digit counts are read. Port 1 keeps its 16 digits.
    EXPECT_EQ(board.Snapshot(2).model, 4);
    window.Refresh();
    EXPECT_EQ(window.Port(2)->Digits()->DigitCount(), 4);
    EXPECT_EQ(window.Port(1)->Digits()->DigitCount(), 16);
}

TEST_F(WindowTest, DigitsAndLogFollowTheWireAndTheLogCanBeCleared) {
    SendToPort1(0x1b, 0x3a);
    window.Refresh();
    // The high half of the data byte names the position and the low half the value: 0x3a puts
    // value 0xa at position 3, whose segments read 0x88.
    EXPECT_EQ(window.Port(1)->Digits()->ShownAt(3), 0x88);
    views::SpiLogView* log = window.Log();
    EXPECT_TRUE(log->Text().endsWith("cs=1 tx=1b 3a rx=ff ff")) << log->Text().toStdString();

    SendToPort1(0x1b, 0x01);
    window.Refresh();
    EXPECT_EQ(log->LineCount(), 3);  // the open, then the transfers: newest last, none twice
    EXPECT_TRUE(log->Line(0).endsWith(" open")) << log->Line(0).toStdString();
    EXPECT_TRUE(log->Line(2).endsWith("tx=1b 01 rx=ff ff"));

    QTest::mouseClick(Find<QPushButton>("clearLogButton"), Qt::LeftButton);
    EXPECT_EQ(log->LineCount(), 0);
    EXPECT_TRUE(board.WireLog().Records().empty());
    // The device is still open after the clearing, so this call logs its transfer alone and the
    // count is 1, not 2.
    SendToPort1(0x1b, 0x02);
    window.Refresh();
    EXPECT_EQ(log->LineCount(), 1);
}

TEST_F(WindowTest, BlinkingDigitsChangeWithTimeAloneWhileNothingElseChanges) {
    // Value 8 at position 0 gives the blink something to show and hide; bit 0 of register 0x18
    // then makes that position blink.
    SendToPort1(0x1b, 0x08);
    SendToPort1(0x18, 0x01);  // position 0 blinks, once a second
    window.Refresh();
    const std::uint8_t before = window.Port(1)->Digits()->ShownAt(0);
    EXPECT_EQ(before, board.Snapshot(1).shown[0]);
    const std::uint64_t changes = board.Changes();

    clock.SleepUs(500000);  // half a period on
    window.Refresh();
    // The change count has to stand still while the shown segments differ. This is why a blinking
    // digit needs looks of its own: a window that waited for changes would freeze it.
    EXPECT_EQ(board.Changes(), changes);
    EXPECT_NE(window.Port(1)->Digits()->ShownAt(0), before);
    EXPECT_EQ(window.Port(1)->Digits()->ShownAt(0), board.Snapshot(1).shown[0]);
}

}  // namespace

// --- looking only when the board changed ---

namespace {

TEST_F(WindowTest, AnIdleBoardLeavesTheWindowNothingToLookAt) {
    std::string why;
    device = board.HidBus().Open(0x04d8, 0x00de, 0, &why);  // the open is a line of the log
    ASSERT_NE(device, nullptr) << why;
    // The look that is due from showing the window and opening the device has to be done first, or
    // the check at the end would find it still scheduled.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window.LookScheduled(); }));  // the first look
    // Reading the pins, as the connection monitor does 20 times a second, changes nothing
    // the window shows.
    Report response{};
    device->WriteReport(vbtest::Request(0x31).data());
    device->ReadReport(response.data(), 250);
    // Runs whatever the pin read may have posted, so that the check below covers events still in
    // the queue as well.
    QApplication::processEvents();
    EXPECT_FALSE(window.LookScheduled());
}

TEST_F(WindowTest, ATransferOnAnotherThreadIsShownWithoutAnyoneAskingTheWindow) {
    std::thread bus([this] { SendToPort1(0x1b, 0x3a); });
    // Joining first means the fixture is used by one thread at a time. No event has been processed
    // yet when the next line runs, so the look must already count as scheduled by the time the
    // transfer returns.
    bus.join();
    EXPECT_TRUE(window.LookScheduled());
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.Port(1)->Digits()->ShownAt(3) == 0x88; }));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window.LookScheduled(); }));
}

TEST_F(WindowTest, AKeyOrModelChangeIsShownWithoutAnyoneAskingTheWindow) {
    window.Port(2)->ModelCombo()->setCurrentIndex(4);
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.Port(2)->Digits()->DigitCount() == 4; }));
    QTest::mousePress(window.Port(1)->Keypad()->Key(5), Qt::LeftButton);
    EXPECT_TRUE(window.LookScheduled());
    QTest::mouseRelease(window.Port(1)->Keypad()->Key(5), Qt::LeftButton);
}

TEST_F(WindowTest, TheWindowLooksOnTheTimerOnlyWhileADigitBlinks) {
    SendToPort1(0x1b, 0x08);
    SendToPort1(0x18, 0x01);  // position 0 blinks
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.Port(1)->Blinking(); }));
    QApplication::processEvents();
    // A look has already been carried out, since Blinking() is true, and still another is due:
    // each look schedules the next as long as a digit blinks. Once register 0x18 is cleared below,
    // a look finds no blinking digit and the chain ends.
    EXPECT_TRUE(window.LookScheduled());  // the blink goes on without a change

    SendToPort1(0x18, 0x00);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window.Port(1)->Blinking(); }));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window.LookScheduled(); }));
}

TEST_F(WindowTest, TheCountersStandStillForPinReadsAloneAndShowThemWithOtherTraffic) {
    auto* counters = Find<QLabel>("countersLabel");
    window.Refresh();
    const QString before = counters->text();
    std::string why;
    // This local device hides the fixture's member of the same name, which stays null, so
    // SendToPort1() below opens a second one.
    auto device = board.HidBus().Open(0x04d8, 0x00de, 0, &why);
    ASSERT_NE(device, nullptr) << why;
    Report response{};
    for (int i = 0; i < 3; ++i) {
        device->WriteReport(vbtest::Request(0x31).data());
        device->ReadReport(response.data(), 250);
    }
    window.Refresh();
    EXPECT_EQ(counters->text(), before) << "an idle board is not redrawn";

    SendToPort1(0x1b, 0x01);  // four exchanges, one transfer of two bytes
    window.Refresh();
    // The three pin reads left out of the label before are counted now: 3 + 4 = 7 exchanges, with
    // one transfer of 2 bytes.
    EXPECT_EQ(counters->text(), QStringLiteral("报告交换 7 次，忙 0 次，SPI传输 1 次，2 字节"));
}

// A demonstration's traffic makes a look every RefreshMs: the looks change the digits and
// leave every label alone (none repainted, so neither is the box behind it); the counters,
// which move with every exchange, are shown again only once a second of the clock has passed.
TEST_F(WindowTest, LooksUnderTrafficRepaintNoLabelAndTheCountersMoveOnceASecond) {
    // A label's first painting must be over before the paint counters are attached, or it would be
    // taken for a repaint caused by traffic.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    SendToPort1(0x1b, 0x01);
    window.Refresh();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window.LookScheduled(); }));
    auto* counters = Find<QLabel>("countersLabel");
    const QString before = counters->text();
    std::vector<std::unique_ptr<testsupport::PaintCounter>> labelPaints;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        labelPaints.push_back(std::make_unique<testsupport::PaintCounter>(*label));
    }
    const std::int64_t startMs = clock.NowMs();
    // The two values alternate so that each write differs from the one before; repeating a value
    // would leave the digit as it was and prove nothing.
    for (std::uint8_t data : {0x12, 0x34, 0x12, 0x34}) {
        const std::uint8_t was = window.Port(1)->Digits()->ShownAt(0);
        SendToPort1(0x00, data);  // position 0's segments
        const std::uint8_t shown = board.Snapshot(1).shown[0];
        ASSERT_NE(shown, was) << "each transfer changes the digit, so each makes a look";
        // Waiting for both conditions keeps the rounds apart: the digit is up to date and no look
        // is left over that could cover the next transfer too.
        ASSERT_TRUE(QTest::qWaitFor([this, shown] {
            return window.Port(1)->Digits()->ShownAt(0) == shown && !window.LookScheduled();
        }));
        QApplication::processEvents();  // whatever the look changed is painted
    }
    ASSERT_LT(clock.NowMs() - startMs, VirtualBoardWindow::CountersMs) << "the test's own premise";
    EXPECT_EQ(counters->text(), before);
    int paints = 0;
    for (const auto& counted : labelPaints) {
        paints += counted->Paints();
    }
    EXPECT_EQ(paints, 0) << "labels repainted by looks that changed only the digits";

    clock.SleepUs(VirtualBoardWindow::CountersMs * 1000);
    SendToPort1(0x00, 0x56);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counters->text() != before; }));
    // The totals run from the start of the test: 1 + 4 + 1 = 6 calls of SendToPort1(), each with 4
    // exchanges and 2 bytes, give 24 exchanges, 6 transfers and 12 bytes.
    EXPECT_EQ(counters->text(), QStringLiteral("报告交换 24 次，忙 0 次，SPI传输 6 次，12 字节"));
}

TEST(WindowLifetimeTest, ABoardThatOutlivesItsWindowNoLongerReachesIt) {
    // The board is declared outside the block so that it lives longer than the window, the reverse
    // of the fixture's order.
    VirtualBoard board{Pacing::RealTime};
    {
        VirtualBoardWindow window(board);
        board.SetKey(1, 3, true);  // posts a look, carried out only after the window is gone
    }
    board.SetKey(1, 3, false);      // would reach a destroyed window (the sanitizers see it)
    QApplication::processEvents();  // the posted look finds the window gone and is dropped
    EXPECT_TRUE(board.Snapshot(1).keyLine);  // toggled twice
}

}  // namespace
