#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The one way work goes from other threads to the user-interface (main) thread.
// A worker hands a function over and blocks until the main thread has run it, or posts one
// and goes on; the main thread runs hand-overs from its event loop (woken by the waker) and
// from every wait it makes on a worker, so a worker caught in a hand-over can always finish.
// Threads other than the main thread never call into Qt: they only queue and wake.
namespace platform {

// True on the thread that started the process.
bool IsMainThread();

// Runs `method` on the main thread and returns after it ran. On the main thread it runs at
// once. An exception thrown by `method` is thrown again to the caller.
void RunOnMainThread(const std::function<void()>& method);

// Queues `method` to run on the main thread with the hand-overs, and returns at once without
// waiting for it: for a thread that must not wait for the main thread (one that holds the bus
// lock). An exception thrown by `method` is dropped. Any thread, the main thread included.
void PostToMainThread(std::function<void()> method);

// Main thread: runs every hand-over that is waiting. Returns true when it ran any.
bool CheckSynchronize();

// Main thread: runs hand-overs until `done` returns true or the real-time timeout passes.
// Returns the last result of `done`. `done` is tested under the hand-over lock, so a worker
// that changes what it tests must call WakeMainThread afterwards.
bool WaitOnMainThread(const std::function<bool()>& done,
                      std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// Wakes a main thread that waits in WaitOnMainThread so that it tests its condition again.
void WakeMainThread();

// Called whenever a hand-over is queued, from the handing thread: lets an event loop know
// that it should call CheckSynchronize. Set once at start-up by the user interface layer.
void SetMainThreadWaker(std::function<void()> waker);

// Makes the Qt event loop of the main thread run the hand-overs (vt_platform_widgets): on
// Linux a kernel counter the loop watches, elsewhere a queued call to the application.
void InstallQtHandOverWaker();

// Held by an object of the main thread that other threads post to (a window): what is posted
// through its Watch runs only if the token, and so its holder, still lives when the main
// thread comes to it. Made and destroyed on the main thread.
class LivenessToken {
  public:
    // A copy of the token's liveness for other threads; copied and used on any thread.
    class Watch {
      public:
        // Posts `method` (PostToMainThread), dropped if the token is gone by then.
        void Post(std::function<void()> method) const;

      private:
        friend class LivenessToken;
        explicit Watch(std::weak_ptr<const bool> alive) : alive_(std::move(alive)) {}
        std::weak_ptr<const bool> alive_;
    };

    LivenessToken() : alive_(std::make_shared<const bool>(true)) {}
    LivenessToken(const LivenessToken&) = delete;
    LivenessToken& operator=(const LivenessToken&) = delete;

    Watch Watched() const { return Watch(alive_); }

  private:
    std::shared_ptr<const bool> alive_;
};

}  // namespace platform
