// The signals that ask the program to end reach the event loop as their numbers, from
// whichever thread takes them; one the process was started with ignored stays ignored, and
// the handlers from before come back afterwards.
#include "platform/CloseSignals.h"

#include <gtest/gtest.h>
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

// Runs the event loop until `count` signals came, a minute at most (a loaded machine).
void RunUntil(const std::vector<int>& seen, std::size_t count) {
    QElapsedTimer timer;
    timer.start();
    while (seen.size() < count && timer.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
}

class CloseSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(CloseSignalTest, ReachesTheLoopAsItsNumberFromAnyThread) {
    const int signal = GetParam();
    std::vector<int> seen;
    const platform::CloseSignals closeSignals([&seen](int number) { seen.push_back(number); });
    ::raise(signal);  // taken by this thread
    RunUntil(seen, 1);
    std::thread([signal] { ::kill(::getpid(), signal); }).join();  // by any thread
    RunUntil(seen, 2);
    EXPECT_EQ(seen, (std::vector<int>{signal, signal}));
}

INSTANTIATE_TEST_SUITE_P(Signals, CloseSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM  ? "SIGTERM"
                                                : info.param == SIGINT ? "SIGINT"
                                                                       : "SIGHUP");
                         });

TEST(CloseSignalsTest, TheExitStatusIsTheOneAShellReportsForTheSignal) {
    EXPECT_EQ(platform::CloseSignals::ExitStatus(SIGTERM), 143);
    EXPECT_EQ(platform::CloseSignals::ExitStatus(SIGINT), 130);
    EXPECT_EQ(platform::CloseSignals::ExitStatus(SIGHUP), 129);
}

// `nohup` starts a program with SIGHUP ignored: it must stay so. SIGTERM, which comes after
// it through the same pipe, shows that SIGHUP had its chance to arrive.
TEST(CloseSignalsTest, ASignalIgnoredAtStartStaysIgnored) {
    std::signal(SIGHUP, SIG_IGN);
    std::vector<int> seen;
    {
        const platform::CloseSignals closeSignals([&seen](int signal) { seen.push_back(signal); });
        ::raise(SIGHUP);
        ::raise(SIGTERM);
        RunUntil(seen, 1);
    }
    struct sigaction after {};
    ::sigaction(SIGHUP, nullptr, &after);
    std::signal(SIGHUP, SIG_DFL);
    EXPECT_EQ(seen, std::vector<int>{SIGTERM});
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}

std::atomic<int> earlierHandlerCalls{0};
extern "C" void EarlierHandler(int) {
    ++earlierHandlerCalls;
}

TEST(CloseSignalsTest, TheEarlierHandlerComesBackAndOnlyOneIsMadeAtATime) {
    std::signal(SIGTERM, EarlierHandler);
    {
        const platform::CloseSignals closeSignals([](int) {});
        EXPECT_THROW(platform::CloseSignals([](int) {}), std::logic_error);
    }
    ::raise(SIGTERM);
    std::signal(SIGTERM, SIG_DFL);
    EXPECT_EQ(earlierHandlerCalls.load(), 1);
    // Made again once the first is gone.
    EXPECT_NO_THROW(platform::CloseSignals([](int) {}));
}

}  // namespace
