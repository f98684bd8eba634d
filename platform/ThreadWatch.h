#pragma once

namespace platform {

// Told of the life of every worker thread (TThread): a test clock that runs on simulated time
// counts the threads taking part in it. The program installs none, and then nothing is told.
class ThreadWatch {
  public:
    virtual ~ThreadWatch() = default;
    // On the starting thread, before the worker runs.
    virtual void ThreadStarted() = 0;
    // On the worker, before its body.
    virtual void ThreadEntered() = 0;
    // On the main thread, once the worker's body has returned, as its end is handed over there
    // (right after OnTerminate): until then the worker counts as running.
    virtual void ThreadEnded() = 0;
};

// The watch in use, or null.
ThreadWatch* CurrentThreadWatch();
// Replaces the watch in use (nullptr: none). Install it before any worker starts, and take it
// away after they have all ended.
void SetThreadWatch(ThreadWatch* watch);

}  // namespace platform
