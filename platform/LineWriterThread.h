#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

namespace platform {

// Lines written to a descriptor by a thread of its own, so that whoever hands them over never
// waits for the descriptor: a regular file whose writes hang (a stuck network mount, a dying
// disk) holds this thread only. Lines wait in a queue of a fixed size, set aside once, and go
// out in the order they came; a line that does not fit is refused whole. A write error gives
// up what that write held (nobody is left to tell). Closing waits a bounded time for the
// queue; a write that still hangs then keeps the thread, which ends, and closes the
// descriptor, whenever the write returns.
class LineWriterThread {
  public:
    // Writes `size` bytes of `data` to `fd`; returns the bytes taken, or -1 with errno set.
    using WriteFunction = std::function<long(int fd, const char* data, std::size_t size)>;

    static constexpr std::size_t DefaultCapacity = 64 * 1024;  // bytes: lines of PIPE_BUF at most
    static constexpr std::chrono::milliseconds CloseTimeout{250};

    // Takes `fd` over. A null `write` is the system's write.
    explicit LineWriterThread(int fd, WriteFunction write = {},
                              std::size_t capacity = DefaultCapacity);
    // Closes with CloseTimeout unless closed already.
    ~LineWriterThread();
    LineWriterThread(const LineWriterThread&) = delete;
    LineWriterThread& operator=(const LineWriterThread&) = delete;

    // Any thread; never waits for the descriptor. Queues `line` whole, or refuses it when the
    // queue has no room for it or the writer is closed. True when queued.
    bool Add(std::string_view line);

    // Waits at most `timeout` until every line queued so far has been written (or given up
    // after a write error). True when so.
    bool Drain(std::chrono::milliseconds timeout);

    // The errno of the first write that failed, 0 while none did (a pipe whose reader went
    // away: EPIPE). Lines queued after it are taken and given up.
    int WriteError() const;

    // Writes what it still can within `timeout`, then ends the thread. True when the thread
    // ended; false when a write kept it, and it was given up.
    bool Close(std::chrono::milliseconds timeout);

  private:
    struct State;
    static void Run(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
    std::thread thread_;
    bool closed_ = false;
};

}  // namespace platform
