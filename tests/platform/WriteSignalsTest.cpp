// With the write signals ignored, a write past the file-size limit and a write to a pipe
// without a reader fail with their errors, and the process goes on to see them.
#include "platform/WriteSignals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

TEST(WriteSignalsTest, AWritePastTheSizeLimitFailsWithEfbig) {
    platform::IgnoreWriteSignals();
    char path[] = "/tmp/vt-write-signals-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::unlink(path);
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string block(4096, 'x');
    const ssize_t first = ::write(fd, block.data(), block.size());
    const ssize_t past = ::write(fd, "y", 1);  // SIGXFSZ, at its default, would end the test
    const int error = errno;
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::close(fd);
    EXPECT_EQ(first, 4096);
    EXPECT_EQ(past, -1);
    EXPECT_EQ(error, EFBIG);
}

TEST(WriteSignalsTest, AWriteToAPipeWithoutReaderFailsWithEpipe) {
    platform::IgnoreWriteSignals();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const ssize_t written = ::write(ends[1], "x", 1);
    const int error = errno;
    ::close(ends[1]);
    EXPECT_EQ(written, -1);
    EXPECT_EQ(error, EPIPE);
}

}  // namespace
