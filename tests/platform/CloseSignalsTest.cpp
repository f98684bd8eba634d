// The signals that ask the program to end reach the event loop as their numbers, whichever
// thread the kernel would have chosen, without interrupting any thread's wait; one the
// process was started with ignored stays ignored.
#include "platform/CloseSignals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <csignal>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The test process has no thread but this one when the signals are deferred, as the program
// has none when it defers them.
class CloseSignalsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        platform::DeferCloseSignals();
        static int argc = 1;
        static char name[] = "close-signals-test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }

    // Runs the event loop until `count` signals came, a minute at most (a loaded machine).
    static void RunUntil(const std::vector<int>& seen, std::size_t count) {
        QElapsedTimer timer;
        timer.start();
        while (seen.size() < count && timer.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
    }

    // True while `signal` waits, pending for the process, for the taker.
    static bool Pending(int signal) {
        sigset_t pending;
        sigpending(&pending);
        return sigismember(&pending, signal) == 1;
    }
};

TEST_F(CloseSignalsTest, EachReachesTheLoopAsItsNumberFromOutsideOrFromAnyThread) {
    std::vector<int> seen;
    const platform::CloseSignals closeSignals([&seen](int number) { seen.push_back(number); });
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::kill(::getpid(), signal);
        RunUntil(seen, seen.size() + 1);
        std::thread([signal] { ::kill(::getpid(), signal); }).join();
        RunUntil(seen, seen.size() + 1);
    }
    EXPECT_EQ(seen, (std::vector<int>{SIGTERM, SIGTERM, SIGINT, SIGINT, SIGHUP, SIGHUP}));
}

// A bridge read waits in poll on the main thread or a bus thread: a handler run there would
// end the wait with EINTR, which the HID library reports as an error of the device.
TEST_F(CloseSignalsTest, NoThreadsWaitIsInterrupted) {
    std::vector<int> seen;
    const platform::CloseSignals closeSignals([&seen](int number) { seen.push_back(number); });
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::thread sender([&ends] {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            ::kill(::getpid(), signal);
            // The taker has it once it no longer waits: then wake the poll below.
            QElapsedTimer timer;
            timer.start();
            while (Pending(signal) && timer.elapsed() < 60000) {
                std::this_thread::yield();
            }
        }
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(ends[1], &byte, 1);
    });
    pollfd readable{ends[0], POLLIN, 0};
    const int ready = ::poll(&readable, 1, 60000);
    sender.join();
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_EQ(ready, 1) << "the poll ended with " << ready << " instead of the byte";
    RunUntil(seen, 3);
    EXPECT_EQ(seen, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
}

// `nohup` starts a program with SIGHUP ignored: it must stay so. SIGTERM, sent after it,
// shows that SIGHUP had its chance to arrive.
TEST_F(CloseSignalsTest, ASignalIgnoredAtStartStaysIgnored) {
    std::signal(SIGHUP, SIG_IGN);
    sigset_t hangup;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    pthread_sigmask(SIG_UNBLOCK, &hangup, nullptr);  // as if it had been ignored from the start
    std::vector<int> seen;
    {
        const platform::CloseSignals closeSignals([&seen](int signal) { seen.push_back(signal); });
        ::kill(::getpid(), SIGHUP);
        ::kill(::getpid(), SIGTERM);
        RunUntil(seen, 1);
        EXPECT_FALSE(Pending(SIGHUP));
    }
    struct sigaction after {};
    ::sigaction(SIGHUP, nullptr, &after);
    std::signal(SIGHUP, SIG_DFL);
    platform::DeferCloseSignals();
    EXPECT_EQ(seen, std::vector<int>{SIGTERM});
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}

TEST_F(CloseSignalsTest, OnlyOneIsMadeAtATimeAndOneIsMadeAgainOnceTheFirstIsGone) {
    {
        const platform::CloseSignals closeSignals([](int) {});
        EXPECT_THROW(platform::CloseSignals([](int) {}), std::logic_error);
    }
    std::vector<int> seen;
    const platform::CloseSignals again([&seen](int signal) { seen.push_back(signal); });
    ::kill(::getpid(), SIGINT);
    RunUntil(seen, 1);
    EXPECT_EQ(seen, std::vector<int>{SIGINT});
}

TEST(CloseSignalsStatus, TheExitStatusIsTheOneAShellReportsForTheSignal) {
    EXPECT_EQ(platform::CloseSignals::ExitStatus(SIGTERM), 143);
    EXPECT_EQ(platform::CloseSignals::ExitStatus(SIGINT), 130);
    EXPECT_EQ(platform::CloseSignals::ExitStatus(SIGHUP), 129);
}

}  // namespace
