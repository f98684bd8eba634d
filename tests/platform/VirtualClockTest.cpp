#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/MainThread.h"
#include "platform/TThread.h"
#include "tests/support/VirtualClock.h"

namespace {

class LambdaThread final : public TThread {
  public:
    explicit LambdaThread(std::function<void()> body) : TThread(false), body_(std::move(body)) {
        AfterConstruction();
    }
    ~LambdaThread() override { TerminateAndWait(); }

  protected:
    void Execute() override { body_(); }

  private:
    std::function<void()> body_;
};

TEST(VirtualClock, SleepingThreadsWakeInTheOrderOfTheirDeadlines) {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock use(clock);
    std::mutex mutex;
    std::vector<std::pair<char, std::int64_t>> events;
    auto note = [&](char who) {
        std::lock_guard<std::mutex> lock(mutex);
        events.emplace_back(who, clock.NowMs());
    };
    {
        // Time stands still until both have started, or `a` could sleep through its three
        // steps alone while `b` is still being made.
        std::optional<testsupport::ScopedParticipant> holdTime(std::in_place, clock);
        LambdaThread a([&] {
            for (int i = 0; i < 3; ++i) {
                TThread::Sleep(30);
                note('a');
            }
        });
        LambdaThread b([&] {
            TThread::Sleep(50);
            note('b');
            TThread::Sleep(1000);
            note('b');
        });
        holdTime.reset();
        a.WaitFor();
        b.WaitFor();
    }
    const std::vector<std::pair<char, std::int64_t>> expected = {
        {'a', 30}, {'b', 50}, {'a', 60}, {'a', 90}, {'b', 1050}};
    EXPECT_EQ(events, expected);
}

TEST(VirtualClock, TheMainThreadRunsHandOversWhileItSleeps) {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock use(clock);
    std::atomic<int> handOvers{0};
    testsupport::ScopedParticipant holdTime(clock);
    LambdaThread worker([&] {
        for (int i = 0; i < 5; ++i) {
            TThread::Sleep(100);
            TThread::Synchronize([&] { ++handOvers; });
        }
    });
    clock.SleepMs(250);
    EXPECT_EQ(clock.NowMs(), 250);
    EXPECT_EQ(handOvers, 2);
    clock.SleepMs(260);  // past the worker's last hand-over at 500
    EXPECT_EQ(handOvers, 5);
    EXPECT_EQ(clock.NowMs(), 510);
}

// A worker that has ended counts as running until its end has reached the main thread: were
// time to move on first (while the host kept the worker from handing its end over), the owner
// would see the thread still running long after it ended.
TEST(VirtualClock, AWorkersEndReachesItsOwnerBeforeTimeMovesOn) {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock use(clock);
    // Time holds until this thread sleeps: else a worker that sleeps first moves it alone.
    testsupport::ScopedParticipant holdTime(clock);
    std::optional<std::int64_t> endSeenAtMs;
    LambdaThread worker([] { TThread::Sleep(100); });
    worker.OnTerminate = [&] { endSeenAtMs = clock.NowMs(); };  // runs on this thread
    clock.SleepMs(1000);                                        // runs the hand-overs meanwhile
    ASSERT_TRUE(endSeenAtMs.has_value()) << "the end was not handed over within the sleep";
    EXPECT_EQ(*endSeenAtMs, 100);
    EXPECT_EQ(clock.NowMs(), 1000);
}

TEST(VirtualClock, WallTimeFollowsVirtualTime) {
    testsupport::VirtualClock clock(1000);
    clock.SleepMs(2500);
    EXPECT_EQ(clock.WallTime(), 1002);
    clock.SetWallTime(5000);
    EXPECT_EQ(clock.WallTime(), 5000);
}

}  // namespace
