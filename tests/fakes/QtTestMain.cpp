// Test entry for widget tests: a QApplication on the offscreen platform, with worker
// hand-overs running from its event loop as they do in the program.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/MainThread.h"
#include "tests/fakes/QtPoolThreads.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    platform::InstallQtHandOverWaker();
    IgnoreQtPoolThreadsUnderThreadSanitizer();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
