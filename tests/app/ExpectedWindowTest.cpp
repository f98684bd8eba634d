// The expected display on the virtual board, as the program opens it: the same digits as the
// board's own window, nothing claimed before the first write or after a reconnection, the
// model of each card, and the commands in words in both windows' logs.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QScreen>

#include "card/testCard.h"
#include "expected/ExpectedDisplayWindow.h"
#include "expected/ExpectedPortPanel.h"
#include "tests/app/StackFixture.h"
#include "views/RegisterTable.h"
#include "views/SevenSegmentView.h"
#include "views/SpiLogView.h"
#include "virtualboard/PortPanel.h"
#include "virtualboard/VirtualBoardWindow.h"

namespace {

struct ExpectedWindowTest : StackTest {
    expected::ExpectedDisplayWindow* expectedWindow = nullptr;
    virtualboard::VirtualBoardWindow* boardWindow = nullptr;

    void Open() {
        OpenEveryWindow();
        expectedWindow = dynamic_cast<expected::ExpectedDisplayWindow*>(stack->ExpectedWindow());
        boardWindow = dynamic_cast<virtualboard::VirtualBoardWindow*>(stack->BoardWindow());
        ASSERT_NE(expectedWindow, nullptr);
        ASSERT_NE(boardWindow, nullptr);
    }
    void Look() {
        expectedWindow->Refresh();
        boardWindow->Refresh();
    }
    views::SevenSegmentView& Expected(int port) { return *expectedWindow->Port(port)->Digits(); }
    views::SevenSegmentView& OnBoard(int port) { return *boardWindow->Port(port)->Digits(); }
    bool AllUnknown(int port) {
        for (int p = 0; p < Expected(port).DigitCount(); ++p) {
            if (Expected(port).UnknownAt(p) != 0xff) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(ExpectedWindowTest, ShowsTheBoardsDigitsOnceWrittenAndNothingBeforeOrAfterAReconnection) {
    Open();
    EXPECT_TRUE(expectedWindow->isVisible());
    EXPECT_FALSE(expectedWindow->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_TRUE(form->screen()->availableGeometry().contains(expectedWindow->pos()));
    EXPECT_NE(expectedWindow->pos(), boardWindow->pos());
    // The user chooses on each card the model of the chip on the board.
    form->Card1->ModelCombo->setCurrentIndex(2);
    form->Card2->ModelCombo->setCurrentIndex(2);
    PollOnce(60);
    ASSERT_TRUE(form->Connected);
    Look();
    EXPECT_TRUE(AllUnknown(1));
    EXPECT_TRUE(expectedWindow->Port(1)->Registers()->Text().contains(QStringLiteral("1b=??")));

    // Every digit written, some segments switched one by one, on port 1; one digit on port 2.
    form->Card1->WriteRegister(0x1d, 0xff);
    form->Card1->WriteRegister(0x1b, 0x27);
    form->Card1->WriteRegister(0x1b, 0x93);
    form->Card1->WriteRegister(0x1c, 0x1f);
    form->Card1->WriteRegister(0x05, 0x92);
    form->Card2->WriteRegister(0x1b, 0x34);
    PollOnce(200);  // the monitor's polls while connected forget nothing
    Look();
    for (int port = 1; port <= 2; ++port) {
        EXPECT_EQ(Expected(port).DigitCount(), OnBoard(port).DigitCount());
        for (int p = 0; p < chip::PositionCount; ++p) {
            const auto known = static_cast<std::uint8_t>(~Expected(port).UnknownAt(p));
            EXPECT_EQ(Expected(port).ShownAt(p) & known, OnBoard(port).ShownAt(p) & known)
                << "port " << port << " position " << p;
        }
    }
    for (int p = 0; p < chip::PositionCount; ++p) {
        EXPECT_EQ(Expected(1).UnknownAt(p), 0) << p;
    }
    EXPECT_EQ(Expected(2).UnknownAt(3), 0);
    EXPECT_EQ(Expected(2).UnknownAt(2), 0xff);
    EXPECT_TRUE(expectedWindow->Port(1)->Registers()->Text().contains(QStringLiteral("1b=93")));
    const QString traffic = expectedWindow->TrafficView()->Text();
    EXPECT_TRUE(traffic.contains(QStringLiteral("cs=1 1b 27  译码寄存器: 位置 2 = 7")))
        << traffic.toStdString();
    EXPECT_TRUE(traffic.contains(QStringLiteral("cs=2 1b 34  译码寄存器: 位置 3 = 4")));
    const QString boardLog = boardWindow->Log()->Text();
    EXPECT_TRUE(
        boardLog.contains(QStringLiteral("tx=1b 27 rx=ff ff\n    1b 27  译码寄存器: 位置 2 = 7")))
        << boardLog.toStdString();

    // The chip may have been powered off while the board was away.
    stack->Board()->Unplug();
    PollOnce(50);
    stack->Board()->PlugIn();
    PollOnce(50);
    ASSERT_TRUE(form->Connected);
    Look();
    EXPECT_TRUE(AllUnknown(1));
    EXPECT_TRUE(AllUnknown(2));
}

TEST_F(ExpectedWindowTest, EachPortShowsTheDigitsOfTheModelChosenOnItsCard) {
    Open();
    EXPECT_EQ(Expected(1).DigitCount(), 5);       // the cards start with the five-digit model
    form->Card2->ModelCombo->setCurrentIndex(4);  // VT4414, four digits
    Look();
    EXPECT_EQ(Expected(2).DigitCount(), 4);
    EXPECT_EQ(Expected(1).DigitCount(), 5);
    EXPECT_TRUE(expectedWindow->Port(2)->findChild<QLabel*>("model")->text().contains("VT4414"));
}

}  // namespace
