#pragma once

#include <chrono>
#include <mutex>
#include <thread>

// What the threads that write files for others (the SPI log's, a standard error file's) share.
namespace platform {

// Asks the writer thread of `state` (its mutex, wakeup, progress, stopping, stopBy and ended)
// to stop by `timeout` from now, and waits that long at most: the thread is joined when it
// ended, and let go when a write keeps it (it holds its state and ends when the write
// returns). True when it ended.
template <typename State>
bool StopWithin(std::thread& thread, State& state, std::chrono::milliseconds timeout) {
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        state.stopping = true;
        state.stopBy = std::chrono::steady_clock::now() + timeout;
        state.wakeup.notify_one();
        ended = state.progress.wait_for(lock, timeout, [&] { return state.ended; });
    }
    if (ended) {
        thread.join();
    } else {
        thread.detach();
    }
    return ended;
}

}  // namespace platform
