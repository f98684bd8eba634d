#pragma once

#include <chrono>
#include <functional>
#include <optional>

// The hand-over of work from worker threads to the user-interface (main) thread.
// A worker hands a function over and blocks until the main thread has run it; the main
// thread runs hand-overs from its event loop and from every wait it makes on a worker,
// so a worker caught in a hand-over can always finish.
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

}  // namespace platform
