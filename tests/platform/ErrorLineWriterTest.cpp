/*
 * Exercises ErrorLineWriter on a pipe, a plain temporary file and a file whose writes can be made
 * to hang. The pipe tests read the result back through Drain, with FullPipe supplying a pipe that
 * has no room left. The hanging tests replace the real write with the function HangingFile
 * returns, which collects the text in memory under a mutex while the test holds or frees it
 * through Hang. They first wait until one line is held there, and only then queue more, flush or
 * close.
 */
#include "platform/ErrorLineWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The flag belongs to the open file description, so a change here shows through every duplicate of
// fd. The other status flags are read first and kept.
void SetNonBlocking(int fd, bool on) {
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

// Everything the pipe holds now.
std::string Drain(int readEnd) {
    // While the write end is open, a blocking read of an emptied pipe would wait; this way it
    // fails and ends the loop. The read end stays non-blocking afterwards.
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
        // Without this, the write that finds no room would hang the constructor instead of ending
        // the loop.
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
    // On a thread of its own, a write that blocks shows up as a missed deadline rather than
    // hanging the test.
    std::thread teller([&] {
        EXPECT_FALSE(writer.Write("one"));
        EXPECT_FALSE(writer.Write("two"));
        returned = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!returned && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Taken before the pipe is drained, because draining frees a blocked write and lets returned
    // become true.
    const bool waited = !returned;
    while (!returned) {  // a writer that blocked: let it go, so that the test can end
        Drain(pipe.fds[0]);
    }
    // Joined before the ASSERT below, which may leave the function: destroying a joinable thread
    // would end the program.
    teller.join();
    ASSERT_FALSE(waited) << "a write to a full pipe waited for a reader";
    EXPECT_EQ(::fcntl(pipe.fds[1], F_GETFL) & O_NONBLOCK, 0)
        << "the description shared with the parent was made non-blocking";

    Drain(pipe.fds[0]);
    EXPECT_TRUE(writer.Write("three"));
    EXPECT_EQ(Drain(pipe.fds[0]),
              "vt: 2 lines of the standard error lost: nothing read it\nvt: three\n");
    // The loss of "one" and "two" has been told, so this line comes alone.
    EXPECT_TRUE(writer.Write("four"));
    EXPECT_EQ(Drain(pipe.fds[0]), "vt: four\n");
}

TEST(ErrorLineWriterTest, ALongLineGoesIntoAPipeInOnePieceEndingItsLine) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    platform::ErrorLineWriter writer(fds[1], "vt: ");
    // With prefix and newline the whole line would need 3 * PIPE_BUF + 5 bytes. It is cut to
    // PIPE_BUF, the most that POSIX writes to a pipe without mixing in other writers' bytes, and
    // Write still returns true.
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
    // Another thread may do the writing, so without this wait the next direct write could land
    // ahead of the line.
    ASSERT_TRUE(writer.Flush(std::chrono::seconds(10)));
    ASSERT_EQ(::write(fd, "qt again\n", 9), 9);
    std::string got(64, '\0');
    // The file holds 8 + 13 + 9 = 30 bytes, so 64 are enough, and the resize drops the unused
    // rest.
    got.resize(static_cast<std::size_t>(::pread(fd, got.data(), got.size(), 0)));
    EXPECT_EQ(got, "qt says\nvt: a reason\nqt again\n");
    std::fclose(file);
}

// A regular file whose writes hang until the test lets them go, as on a stuck network mount:
// it records what it takes, and any write made on the thread that tells the lines.
struct HangingFile {
    std::mutex mutex;
    std::condition_variable changed;
    bool hang = true;
    int waiting = 0;  // writes held now
    std::string text;
    std::thread::id teller = std::this_thread::get_id();
    int writesOnTeller = 0;

    // The returned function shares ownership of this object, so a thread that outlives its
    // ErrorLineWriter can still use the mutex and the text.
    platform::LineWriterThread::WriteFunction Write(const std::shared_ptr<HangingFile>& self) {
        return [self](int, const char* data, std::size_t size) -> long {
            std::unique_lock<std::mutex> lock(self->mutex);
            if (std::this_thread::get_id() == self->teller) {
                ++self->writesOnTeller;  // would have made the teller wait: refused, not held
                errno = EIO;
                return -1;
            }
            ++self->waiting;
            self->changed.notify_all();
            // Waiting releases the mutex, so the test can still look at the state and call Hang.
            self->changed.wait(lock, [&] { return !self->hang; });
            --self->waiting;
            self->text.append(data, size);
            self->changed.notify_all();
            return static_cast<long>(size);
        };
    }
    // The predicate runs with the mutex held: it may read the fields directly but must not lock
    // the mutex again.
    template <typename Done>
    bool WaitFor(Done done) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), done);
    }
    void Hang(bool on) {
        std::lock_guard<std::mutex> lock(mutex);
        hang = on;
        changed.notify_all();
    }
};

struct HangingFileTest : ::testing::Test {
    std::FILE* file = std::tmpfile();
    std::shared_ptr<HangingFile> hanging = std::make_shared<HangingFile>();
    std::unique_ptr<platform::ErrorLineWriter> writer;

    void SetUp() override {
        ASSERT_NE(file, nullptr);
        writer = std::make_unique<platform::ErrorLineWriter>(::fileno(file),
                                                             "vt: ", hanging->Write(hanging));
    }
    void TearDown() override {
        hanging->Hang(false);  // whatever the test did, its writer's thread can end
        writer.reset();
        std::fclose(file);
    }
};

TEST_F(HangingFileTest, TellingNeverWaitsForTheFileAndItsLinesComeInOrderOnceItTakesThem) {
    ASSERT_TRUE(writer->Write("one"));
    ASSERT_TRUE(hanging->WaitFor([&] { return hanging->waiting == 1; }));
    // The file holds its writer: the lines that come meanwhile wait, whole, in their order.
    EXPECT_TRUE(writer->Write("two"));
    EXPECT_TRUE(writer->Write("three"));
    // A zero timeout only asks: "one" is still held, so the flush cannot be complete.
    EXPECT_FALSE(writer->Flush(std::chrono::milliseconds(0)));
    hanging->Hang(false);
    ASSERT_TRUE(writer->Flush(std::chrono::seconds(10)));
    EXPECT_EQ(hanging->text, "vt: one\nvt: two\nvt: three\n");
    EXPECT_EQ(hanging->writesOnTeller, 0);
}

TEST_F(HangingFileTest, LinesThatFindNoRoomAreDroppedWholeAndTheLossIsToldOnceThereIsRoom) {
    ASSERT_TRUE(writer->Write("first"));
    ASSERT_TRUE(hanging->WaitFor([&] { return hanging->waiting == 1; }));
    // Lines that fill what the writer sets aside, then three that find no room.
    const std::string line(1000, 'q');
    std::string queued;
    int refused = 0;
    // Each line takes 4 + 1000 + 1 = 1005 bytes. The limit of 1000 tries ends the loop even if
    // nothing is refused.
    for (int i = 0; i < 1000 && refused < 3; ++i) {
        if (writer->Write(line)) {
            queued += "vt: " + line + "\n";
        } else {
            ++refused;
        }
    }
    ASSERT_EQ(refused, 3) << "the queue never filled";
    EXPECT_LE(queued.size(), platform::LineWriterThread::DefaultCapacity);
    hanging->Hang(false);
    ASSERT_TRUE(writer->Flush(std::chrono::seconds(10)));
    EXPECT_TRUE(writer->Write("after"));
    ASSERT_TRUE(writer->Flush(std::chrono::seconds(10)));
    const std::string head = "vt: first\n" + queued;
    ASSERT_EQ(hanging->text.compare(0, head.size(), head), 0)
        << "the lines queued did not come whole and in order";
    EXPECT_EQ(hanging->text.substr(head.size()),
              "vt: 3 lines of the standard error lost: the file did not take them in time\n"
              "vt: after\n");
    EXPECT_EQ(hanging->writesOnTeller, 0);
}

TEST_F(HangingFileTest, ClosingGivesUpAWriteThatNeverReturnsAndItsThreadEndsWhenItDoes) {
    ASSERT_TRUE(writer->Write("stuck"));
    ASSERT_TRUE(hanging->WaitFor([&] { return hanging->waiting == 1; }));
    // Closing runs on another thread so that it can be timed; a close that hangs then fails the
    // check below instead of stopping the test here.
    auto closed = std::async(std::launch::async, [&] { writer.reset(); });
    const bool bounded = closed.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    hanging->Hang(false);  // a close that waited for the write ends now
    closed.wait();
    EXPECT_TRUE(bounded) << "closing waited for a write that hangs";
    // The thread given up writes what it held once the write returns.
    EXPECT_TRUE(hanging->WaitFor([&] { return hanging->text == "vt: stuck\n"; }));
}

}  // namespace
