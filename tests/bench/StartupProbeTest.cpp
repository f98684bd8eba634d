/*
 * Runs StartupProbe on a real window and reads back what it wrote to a temporary file. The probe's
 * second argument decides what it does: null leaves it inactive, "0" makes it write one line at
 * the first paint, and "1" also makes it end the message loop. The window has to be shown and
 * painted before the file is read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <string>

#include "app/StartupProbe.h"

namespace {

// A window and a file that catches what the probe writes.
struct StartupProbeTest : ::testing::Test {
    QWidget window;
    std::FILE* out = std::tmpfile();

    // Closing the stream also deletes the temporary file. Each probe is a local of its test body,
    // so it is gone before the stream is closed.
    ~StartupProbeTest() override { std::fclose(out); }

    std::string Written() {
        std::fflush(out);
        // Reading starts at the beginning and runs to the end, so a further call would return the
        // whole text again.
        std::rewind(out);
        std::string text;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, out) != nullptr) {
            text += buffer;
        }
        return text;
    }

    void ShowAndPaint() {
        window.resize(200, 100);
        window.show();
        // A failed ASSERT leaves only this helper; the test that called it carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.repaint();
        QApplication::processEvents();
    }
};

TEST_F(StartupProbeTest, WithoutItsVariableItWatchesNothingAndWritesNothing) {
    StartupProbe probe(window, nullptr, out);
    ShowAndPaint();
    EXPECT_FALSE(probe.Active());
    EXPECT_EQ(Written(), "");
}

TEST_F(StartupProbeTest, TheFirstPaintIsWrittenOnceAsTheMomentTheWindowWasShown) {
    StartupProbe probe(window, "0", out);
    ShowAndPaint();
    window.repaint();  // later paints are not the window being shown
    QApplication::processEvents();
    const std::string text = Written();
    const std::string mark = "vt441x-tester probe: shown at ";
    // rfind with position 0 can match only at the very start, so this checks the prefix. The
    // search from 1 below then finds a second line, if there is one.
    ASSERT_EQ(text.rfind(mark, 0), 0u) << text;
    EXPECT_EQ(text.find(mark, 1), std::string::npos) << "written twice: " << text;
    EXPECT_GT(std::stoll(text.substr(mark.size())), 0);
    EXPECT_EQ(text.substr(text.size() - 4), " us\n");
}

TEST_F(StartupProbeTest, ANumberEndsTheMessageLoopThatManyMillisecondsAfterTheWindowWasShown) {
    StartupProbe probe(window, "1", out);
    // Tells the two ways out of exec() apart: it stays true unless the ten-second guard fires
    // first.
    bool endedByProbe = true;
    // A guard, should the probe never end the loop.
    QTimer::singleShot(10000, [&endedByProbe] {
        endedByProbe = false;
        QApplication::quit();
    });
    window.show();
    QApplication::exec();
    EXPECT_TRUE(endedByProbe);
    EXPECT_NE(Written().find("shown at"), std::string::npos);
}

}  // namespace
