#include "platform/QtMessageLines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QtGlobal>
#include <string>

namespace {

// Qt warns from its own code (a plugin, a class misused): that must go through the writer,
// not straight to the descriptor, where a full pipe would stop the warning thread.
TEST(QtMessageLinesTest, QtsWarningsAreWrittenThroughTheWriter) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    platform::SendQtMessagesTo(std::make_shared<platform::ErrorLineWriter>(fds[1], "vt: "));
    qWarning("a plugin is missing");
    qInstallMessageHandler(nullptr);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    char buffer[256];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), "vt: a plugin is missing\n");
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace
