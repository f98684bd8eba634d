#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/ThreadWatch.h"

// A worker thread in the program's threading model: the body is Execute, a stop is asked
// with Terminate and noticed by the body at its own stop tests, user-interface work is handed
// to the main thread with Synchronize, and a thread may free itself when its body returns.
//
// A leaf class calls AfterConstruction() as the last step of its constructor; the thread
// then starts unless it was created suspended, so it never runs before its fields are set.
// A leaf class that can be destroyed while its thread runs calls TerminateAndWait() first in
// its destructor, so the thread never runs on a half-destroyed object.
class TThread {
  public:
    explicit TThread(bool createSuspended);
    // Asks a running thread to stop and waits for it (running hand-overs on the main thread).
    // By then the leaf class must have waited already (TerminateAndWait).
    virtual ~TThread();
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts a thread created suspended. Calling it twice has no effect.
    void Start();
    // Sets the terminated flag; does not wait.
    void Terminate();
    bool Terminated() const { return terminated_.load(); }
    // True once Execute has returned and OnTerminate has run.
    bool Finished() const { return finished_.load(); }
    // Waits until Execute has returned. On the main thread it keeps running the hand-overs of
    // workers meanwhile, so a worker waiting in Synchronize cannot deadlock the wait.
    // Not for a thread that frees itself.
    void WaitFor();
    // Waits at most `timeout` (real time); true when the thread finished.
    bool WaitFor(std::chrono::milliseconds timeout);

    // When set, the object deletes itself (on its own thread) after Execute and OnTerminate.
    bool FreeOnTerminate() const { return freeOnTerminate_.load(); }
    void SetFreeOnTerminate(bool value) { freeOnTerminate_.store(value); }

    // Runs on the main thread after Execute has returned and before the object is freed.
    // Set and read on the main thread only.
    std::function<void()> OnTerminate;

    // Sleeps on the program's clock.
    static void Sleep(unsigned ms);
    // Runs `method` on the main thread and returns after it ran.
    static void Synchronize(const std::function<void()>& method);

  protected:
    virtual void Execute() = 0;
    // Starts the thread unless it was created suspended. The leaf class's constructor calls it.
    void AfterConstruction();
    // Asks a started thread to stop and waits until Execute has returned (see above).
    void TerminateAndWait();

  private:
    void Run();

    std::mutex startMutex_;
    std::thread thread_;
    platform::ThreadWatch* watch_ = nullptr;  // told of this thread's life, if any
    bool createSuspended_;
    bool started_ = false;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> freeOnTerminate_{false};
    std::mutex finishMutex_;
    std::condition_variable finishedChanged_;
};
