#include "platform/LineWriterThread.h"

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "platform/FileDescriptor.h"
#include "platform/WriteSignals.h"
#include "platform/WriterThreads.h"

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

}  // namespace

struct LineWriterThread::State {
    State(int f, WriteFunction w, std::size_t c)
        : fd(f), write(w ? std::move(w) : WriteFunction(FileDescriptor::WriteSome)), capacity(c) {
        queue.reserve(capacity);
    }

    const int fd;
    const WriteFunction write;
    const std::size_t capacity;

    std::mutex mutex;
    std::condition_variable wakeup;    // the thread: lines, a stop
    std::condition_variable progress;  // Drain and Close: lines written, the thread ended
    std::string queue;
    std::uint64_t added = 0;    // bytes queued, ever
    std::uint64_t settled = 0;  // of them written or given up
    int failure = 0;            // the first failed write's errno
    bool stopping = false;
    SteadyClock::time_point stopBy{};
    bool ended = false;

    // Without the mutex: writes `batch` whole unless the descriptor fails; the errno of the
    // failure, or 0.
    int WriteOut(const std::string& batch) const {
        std::size_t done = 0;
        while (done < batch.size()) {
            const long n = write(fd, batch.data() + done, batch.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n == 0) {
                return ENOSPC;  // took nothing and told nothing: no room
            } else if (errno != EINTR) {
                return errno;
            }
        }
        return 0;
    }
};

LineWriterThread::LineWriterThread(int fd, WriteFunction write, std::size_t capacity)
    : state_(std::make_shared<State>(fd, std::move(write), capacity)),
      thread_(&LineWriterThread::Run, state_) {}

LineWriterThread::~LineWriterThread() {
    if (!closed_) {
        Close(CloseTimeout);
    }
}

bool LineWriterThread::Add(std::string_view line) {
    State& s = *state_;
    const std::lock_guard<std::mutex> hold(s.mutex);
    // With a capacity of 65536 and 65500 bytes queued, a line of 36 fits and one of 37 is refused.
    // The batch being written does not count.
    if (s.stopping || s.queue.size() + line.size() > s.capacity) {
        return false;
    }
    const bool wasEmpty = s.queue.empty();
    s.queue.append(line);
    s.added += line.size();
    // The thread sleeps only on an empty queue, so later lines need no wake-up.
    if (wasEmpty) {
        s.wakeup.notify_one();
    }
    return true;
}

bool LineWriterThread::Drain(std::chrono::milliseconds timeout) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    // Fixed at entry, so lines added during the wait do not prolong it.
    const std::uint64_t target = s.added;
    return s.progress.wait_for(lock, timeout, [&] { return s.settled >= target; });
}

int LineWriterThread::WriteError() const {
    const std::lock_guard<std::mutex> hold(state_->mutex);
    return state_->failure;
}

bool LineWriterThread::Close(std::chrono::milliseconds timeout) {
    closed_ = true;
    return StopWithin(thread_, *state_, timeout);
}

void LineWriterThread::Run(std::shared_ptr<State> state) {
    BlockWriteSignals();
    State& s = *state;
    std::string batch;
    batch.reserve(s.capacity);
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        s.wakeup.wait(lock, [&] { return s.stopping || !s.queue.empty(); });
        if (s.queue.empty() || (s.stopping && SteadyClock::now() >= s.stopBy)) {
            break;
        }
        batch.swap(s.queue);
        lock.unlock();
        const int failure = s.WriteOut(batch);
        lock.lock();
        if (s.failure == 0) {
            s.failure = failure;
        }
        s.settled += batch.size();
        batch.clear();
        s.progress.notify_all();
    }
    // What is left when the stop's time is up is given up.
    s.settled = s.added;
    lock.unlock();
    FileDescriptor(s.fd).Close();  // a stuck mount may hold the close too: nobody waits then
    lock.lock();
    s.ended = true;
    s.progress.notify_all();
}

}  // namespace platform
