#include "platform/ErrorLineWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

void SetNonBlocking(int fd, bool on) {
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

// Everything the pipe holds now.
std::string Drain(int readEnd) {
    SetNonBlocking(readEnd, true);
    std::string got;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(readEnd, buffer, sizeof buffer)) > 0) {
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

// A standard error as a shell leaves it when nobody reads: a blocking pipe, full.
struct FullPipe {
    int fds[2] = {-1, -1};
    FullPipe() {
        EXPECT_EQ(::pipe(fds), 0);
        SetNonBlocking(fds[1], true);
        const std::string chunk(4096, 'x');
        while (::write(fds[1], chunk.data(), chunk.size()) > 0) {
        }
        SetNonBlocking(fds[1], false);
    }
    ~FullPipe() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
};

TEST(ErrorLineWriterTest, AFullPipeNobodyReadsCostsLinesNotAWaitAndTheLossIsToldOnceThereIsRoom) {
    FullPipe pipe;
    platform::ErrorLineWriter writer(pipe.fds[1], "vt: ");
    std::atomic<bool> returned{false};
    std::thread teller([&] {
        EXPECT_FALSE(writer.Write("one"));
        EXPECT_FALSE(writer.Write("two"));
        returned = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!returned && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool waited = !returned;
    while (!returned) {  // a writer that blocked: let it go, so that the test can end
        Drain(pipe.fds[0]);
    }
    teller.join();
    ASSERT_FALSE(waited) << "a write to a full pipe waited for a reader";
    EXPECT_EQ(::fcntl(pipe.fds[1], F_GETFL) & O_NONBLOCK, 0)
        << "the description shared with the parent was made non-blocking";

    Drain(pipe.fds[0]);
    EXPECT_TRUE(writer.Write("three"));
    EXPECT_EQ(Drain(pipe.fds[0]),
              "vt: 2 lines of the standard error lost: nothing read it\nvt: three\n");
    EXPECT_TRUE(writer.Write("four"));
    EXPECT_EQ(Drain(pipe.fds[0]), "vt: four\n");
}

TEST(ErrorLineWriterTest, ALongLineGoesIntoAPipeInOnePieceEndingItsLine) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    platform::ErrorLineWriter writer(fds[1], "vt: ");
    EXPECT_TRUE(writer.Write(std::string(3 * PIPE_BUF, 'r')));
    const std::string got = Drain(fds[0]);
    EXPECT_EQ(got.size(), std::size_t{PIPE_BUF});
    EXPECT_EQ(got.back(), '\n');
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(ErrorLineWriterTest, AFileKeepsTheOrderOfWhatElseIsWrittenToIt) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int fd = ::fileno(file);
    ASSERT_EQ(::write(fd, "qt says\n", 8), 8);
    platform::ErrorLineWriter writer(fd, "vt: ");
    EXPECT_TRUE(writer.Write("a reason"));
    ASSERT_EQ(::write(fd, "qt again\n", 9), 9);
    std::string got(64, '\0');
    got.resize(static_cast<std::size_t>(::pread(fd, got.data(), got.size(), 0)));
    EXPECT_EQ(got, "qt says\nvt: a reason\nqt again\n");
    std::fclose(file);
}

}  // namespace
