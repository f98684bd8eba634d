#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/MainThread.h"
#include "platform/TCriticalSection.h"
#include "platform/TThread.h"

namespace {

class LambdaThread final : public TThread {
  public:
    LambdaThread(bool suspended, std::function<void(LambdaThread&)> body)
        : TThread(suspended), body_(std::move(body)) {
        AfterConstruction();
    }
    ~LambdaThread() override { TerminateAndWait(); }
    using TThread::Terminated;

  protected:
    void Execute() override { body_(*this); }

  private:
    std::function<void(LambdaThread&)> body_;
};

TEST(Thread, SynchronizeRunsOnTheMainThreadAndWaitForKeepsHandOversGoing) {
    std::atomic<bool> ranOnMain{false};
    LambdaThread thread(false, [&](LambdaThread& self) {
        self.Synchronize([&] { ranOnMain = platform::IsMainThread(); });
    });
    thread.WaitFor();  // would deadlock if the wait did not run the hand-over
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(thread.Finished());
}

TEST(Thread, ASuspendedThreadRunsOnlyAfterStart) {
    std::atomic<int> runs{0};
    LambdaThread thread(true, [&](LambdaThread&) { ++runs; });
    EXPECT_FALSE(thread.Finished());
    EXPECT_EQ(runs, 0);
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(runs, 1);
}

TEST(Thread, TerminateIsSeenByTheBodyAndTheDestructorWaits) {
    std::atomic<bool> ended{false};
    {
        LambdaThread thread(false, [&](LambdaThread& self) {
            while (!self.Terminated()) {
                TThread::Sleep(1);
            }
            ended = true;
        });
    }  // destructor: Terminate, then wait
    EXPECT_TRUE(ended);
}

TEST(Thread, AFreeOnTerminateThreadRunsOnTerminateOnTheMainThreadThenFreesItself) {
    bool notified = false;
    bool notifiedOnMain = false;
    auto* thread = new LambdaThread(true, [](LambdaThread&) {});
    thread->SetFreeOnTerminate(true);
    thread->OnTerminate = [&] {
        notified = true;
        notifiedOnMain = platform::IsMainThread();
    };
    thread->Start();
    EXPECT_TRUE(platform::WaitOnMainThread([&] { return notified; }));
    EXPECT_TRUE(notifiedOnMain);
    // The object is gone after this; the address sanitizer build would catch a use.
}

TEST(Thread, AnExceptionInASynchronizedMethodReachesTheCaller) {
    std::atomic<bool> caught{false};
    LambdaThread thread(false, [&](LambdaThread& self) {
        try {
            self.Synchronize([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    });
    thread.WaitFor();
    EXPECT_TRUE(caught);
}

TEST(Thread, BoundedWaitForReturnsFalseWhileTheThreadRuns) {
    std::atomic<bool> release{false};
    LambdaThread thread(false, [&](LambdaThread&) {
        while (!release) {
            std::this_thread::yield();
        }
    });
    EXPECT_FALSE(thread.WaitFor(std::chrono::milliseconds(20)));
    release = true;
    EXPECT_TRUE(thread.WaitFor(std::chrono::milliseconds(5000)));
}

TEST(CriticalSection, IsReEntrantForTheHoldingThread) {
    TCriticalSection section;
    section.Acquire();
    section.Acquire();
    std::atomic<bool> otherGotIt{true};
    LambdaThread other(false, [&](LambdaThread&) { otherGotIt = section.TryAcquire(); });
    other.WaitFor();
    EXPECT_FALSE(otherGotIt);
    section.Release();
    section.Release();
    { TCriticalSection::Guard guard(section); }
    LambdaThread again(false, [&](LambdaThread&) {
        otherGotIt = section.TryAcquire();
        if (otherGotIt) {
            section.Release();
        }
    });
    again.WaitFor();
    EXPECT_TRUE(otherGotIt);
}

}  // namespace

namespace {

// A thread that holds a lock the main thread may want must not wait for the main thread:
// what it posts runs later, in order, on the main thread, and a throw goes nowhere.
TEST(PostToMainThread, ReturnsAtOnceAndRunsInOrderOnTheMainThreadAtItsNextLook) {
    std::vector<int> ran;
    std::atomic<bool> allOnMain{true};
    std::thread poster([&] {
        platform::PostToMainThread([&] { ran.push_back(1); });
        platform::PostToMainThread([] { throw std::runtime_error("nobody to catch it"); });
        platform::PostToMainThread([&] {
            ran.push_back(2);
            allOnMain = allOnMain && platform::IsMainThread();
        });
    });
    poster.join();  // returned without the main thread running anything
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(platform::CheckSynchronize());
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_TRUE(allOnMain);
    EXPECT_FALSE(platform::CheckSynchronize());
}

// A post through a liveness token that is gone by the time the main thread comes to it (the
// window it was for was destroyed) is dropped; one that finds it alive runs.
TEST(PostToMainThread, ThroughALivenessTokenRunsOnlyWhileTheTokenLives) {
    std::vector<int> ran;
    std::optional<platform::LivenessToken> token(std::in_place);
    const platform::LivenessToken::Watch watch = token->Watched();
    const auto postFromAnotherThread = [&](int mark) {
        std::thread poster([&] { watch.Post([&ran, mark] { ran.push_back(mark); }); });
        poster.join();
    };
    postFromAnotherThread(1);
    EXPECT_TRUE(platform::CheckSynchronize());
    postFromAnotherThread(2);
    token.reset();
    EXPECT_TRUE(platform::CheckSynchronize());
    EXPECT_EQ(ran, std::vector<int>{1});
}

}  // namespace
