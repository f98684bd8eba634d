// Every window of the program on the screen it opens on, as the program opens them with the
// virtual board and the expected display: run once per screen size (VT_TEST_SCREEN names it,
// the offscreen platform's configuration file makes it).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

#include "app/WindowPlacement.h"
#include "card/testCard.h"
#include "tests/app/StackFixture.h"

namespace {

using ScreenFitTest = StackTest;

TEST_F(ScreenFitTest, EveryWindowLiesOnTheScreenAndBesideTheMainWindowWhereThereIsRoom) {
    const char* wanted = std::getenv("VT_TEST_SCREEN");
    ASSERT_NE(wanted, nullptr) << "run through ctest: VT_TEST_SCREEN names the screen";
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QSize size = screen->geometry().size();
    ASSERT_EQ(QString("%1x%2").arg(size.width()).arg(size.height()), QString(wanted));
    OpenEveryWindow();
    ASSERT_NE(stack->BoardWindow(), nullptr);
    ASSERT_NE(stack->ExpectedWindow(), nullptr);

    const QRect available = screen->availableGeometry();
    const QRect main = form->frameGeometry();
    const QRect board = stack->BoardWindow()->frameGeometry();
    const QRect expected = stack->ExpectedWindow()->frameGeometry();
    ASSERT_GT(main.size().height(), form->size().height()) << "frames have title bars";
    for (const QRect& frame : {main, board, expected}) {
        EXPECT_TRUE(available.contains(frame.topLeft())) << frame.x() << "," << frame.y();
        if (frame.width() <= available.width() && frame.height() <= available.height()) {
            EXPECT_TRUE(available.contains(frame)) << frame.x() << "," << frame.y();
        }
    }
    EXPECT_NE(board.topLeft(), main.topLeft());
    EXPECT_NE(expected.topLeft(), board.topLeft());
    if (main.width() + WindowPlacement::Gap + board.width() <= available.width()) {
        EXPECT_FALSE(board.intersects(main));
        EXPECT_EQ(board.top(), main.top());
    }
}

}  // namespace
