#include "bus/SpiLogWriter.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace {

using SteadyClock = std::chrono::steady_clock;

// A reader that went away or a file-size limit must end the write with an error, not the
// process with a signal.
void BlockWriteSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    sigaddset(&signals, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

std::uint64_t CountLines(std::string_view text) {
    return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

struct SpiLogWriter::State {
    State(std::unique_ptr<SpiLogTarget> t, std::string n, Observer o, std::size_t c)
        : target(std::move(t)), name(std::move(n)), observer(std::move(o)), capacity(c) {
        queue.reserve(capacity);
    }

    const std::unique_ptr<SpiLogTarget> target;
    const std::string name;
    const Observer observer;
    const std::size_t capacity;

    std::mutex mutex;
    std::condition_variable wakeup;    // the writer: records, a hurry, a stop
    std::condition_variable progress;  // Drain and Stop: records settled, the writer ended
    std::string queue;                 // whole lines
    std::uint64_t queuedLines = 0;
    std::int64_t lastQueuedMs = 0;
    std::uint64_t added = 0;       // records given to Add
    std::uint64_t settled = 0;     // of them written or counted as lost
    std::uint64_t lostUntold = 0;  // lost and not told in the file yet
    std::int64_t lastLostMs = 0;
    Figures figures;
    bool hurry = false;
    bool stopping = false;
    SteadyClock::time_point stopBy{};
    bool told = false;
    bool telling = false;  // the observer is being told: what it is told about is not settled
    bool ended = false;

    // With the mutex held: the reason to tell the observer, the first time only.
    std::string TellOnce(std::string reason) {
        if (told) {
            return {};
        }
        told = true;
        return reason;
    }
};

// What the writer's thread has formatted and the target has not taken yet: lines of
// transfers, between a line for transfers lost before them and one for transfers lost after
// them. The thread's own.
struct Pending {
    std::string text;
    std::uint64_t lostBefore = 0;  // told in a line at the head
    std::uint64_t transfers = 0;
    std::uint64_t lostAfter = 0;  // told in a line at the end
    std::int64_t lastMs = 0;      // of the newest transfer or loss in it

    bool Empty() const { return text.empty(); }
    // Forgets everything and keeps the room set aside.
    void Reset() {
        text.clear();
        lostBefore = transfers = lostAfter = 0;
    }

    // Drops the first `lines` lines, which the target took; returns the transfers among them.
    std::uint64_t Take(std::size_t bytes) {
        std::uint64_t lines = CountLines(std::string_view(text).substr(0, bytes));
        text.erase(0, bytes);
        if (lostBefore > 0 && lines > 0) {
            lostBefore = 0;
            --lines;
        }
        const std::uint64_t taken = std::min(lines, transfers);
        transfers -= taken;
        if (lines > taken) {
            lostAfter = 0;
        }
        return taken;
    }
};

void AppendLostLine(std::string& text, std::int64_t ms, std::uint64_t lost) {
    text += std::to_string(ms) + " lost=" + std::to_string(lost) + "\n";
}

SpiLogWriter::SpiLogWriter(std::unique_ptr<SpiLogTarget> target, std::string name,
                           Observer observer, std::size_t capacity)
    : state_(std::make_shared<State>(std::move(target), std::move(name), std::move(observer),
                                     std::max<std::size_t>(capacity, 2))),
      thread_(&SpiLogWriter::Run, state_) {}

SpiLogWriter::~SpiLogWriter() {
    if (!stopped_) {
        Stop(SpiLog::CloseTimeout);
    }
}

void SpiLogWriter::Add(const SpiLog::Record& record) {
    // Formatted before the lock is taken, in place unless the transfer is a long one.
    char buffer[SpiLog::LineChars(SpiLog::RoomBytes) + 1];
    std::size_t length = SpiLog::FormatLine(record, buffer, sizeof buffer - 1);
    std::string longLine;
    const char* line = buffer;
    if (length < sizeof buffer - 1) {
        buffer[length++] = '\n';
    } else {
        longLine = SpiLog::FormatLine(record) + '\n';
        line = longLine.data();
        length = longLine.size();
    }

    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.added;
    if (s.figures.failed || s.stopping || s.queue.size() + length > s.capacity) {
        ++s.settled;
        ++s.figures.lost;
        ++s.lostUntold;
        s.lastLostMs = record.ms;
        return;
    }
    const bool wasEmpty = s.queue.empty();
    s.queue.append(line, length);
    ++s.queuedLines;
    s.lastQueuedMs = record.ms;
    if (wasEmpty) {
        s.wakeup.notify_one();
    }
}

bool SpiLogWriter::Drain(std::chrono::milliseconds timeout) {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    const std::uint64_t target = s.added;
    s.hurry = true;
    s.wakeup.notify_one();
    const auto done = [&] { return (s.settled >= target && !s.telling) || s.ended; };
    return s.progress.wait_for(lock, timeout, done) && s.settled >= target;
}

bool SpiLogWriter::Stop(std::chrono::milliseconds timeout) {
    stopped_ = true;
    State& s = *state_;
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        s.stopping = true;
        s.stopBy = SteadyClock::now() + timeout;
        s.wakeup.notify_one();
        ended = s.progress.wait_for(lock, timeout, [&] { return s.ended; });
    }
    if (ended) {
        thread_.join();
    } else {
        thread_.detach();  // it holds the state and ends when the target lets it
    }
    return ended;
}

SpiLogWriter::Figures SpiLogWriter::Counts() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->figures;
}

void SpiLogWriter::Run(std::shared_ptr<State> state) {
    BlockWriteSignals();
    State& s = *state;
    Pending pending;
    pending.text.reserve(s.capacity + 64);  // the queue and two lines for lost transfers
    std::string batch;
    batch.reserve(s.capacity);
    std::uint64_t batchLines = 0;
    std::int64_t batchLastMs = 0;
    // Transfers lost from a batch the target did not take: told before the next batch.
    std::uint64_t carriedLost = 0;
    std::int64_t carriedMs = 0;
    SteadyClock::time_point retryAt{};
    std::unique_lock<std::mutex> lock(s.mutex);
    while (!s.figures.failed) {
        if (s.queue.empty() && s.lostUntold == 0 && carriedLost == 0 && pending.Empty()) {
            s.progress.notify_all();
            if (s.stopping) {
                break;
            }
            s.wakeup.wait(lock, [&] { return s.stopping || !s.queue.empty(); });
            continue;
        }
        // Gather a batch for a flush interval; a full target or one that did not take the
        // last batch is tried again later, not at once.
        const bool held = s.figures.full || !pending.Empty();
        SteadyClock::time_point until =
            s.figures.full ? retryAt : SteadyClock::now() + FlushInterval;
        if (s.stopping) {
            until = std::min(until, s.stopBy);
        }
        s.wakeup.wait_until(lock, until, [&] {
            return s.hurry || (!held && (s.stopping || s.queue.size() >= s.capacity / 2));
        });
        if (s.stopping && SteadyClock::now() >= s.stopBy) {
            break;
        }
        s.hurry = false;
        const bool fresh = pending.Empty();
        std::uint64_t lostAfter = 0;
        std::int64_t lostAfterMs = 0;
        if (fresh) {
            batch.swap(s.queue);
            batchLines = std::exchange(s.queuedLines, 0);
            batchLastMs = s.lastQueuedMs;
            // Dropped while the queue was full: after everything in it.
            lostAfter = std::exchange(s.lostUntold, 0);
            lostAfterMs = s.lastLostMs;
        }
        lock.unlock();
        if (fresh) {
            pending.lastMs = carriedMs;
            if (carriedLost > 0) {
                AppendLostLine(pending.text, carriedMs, carriedLost);
                pending.lostBefore = std::exchange(carriedLost, 0);
            }
            pending.text += batch;
            pending.transfers = batchLines;
            if (batchLines > 0) {
                pending.lastMs = batchLastMs;
            }
            batch.clear();
            if (lostAfter > 0) {
                AppendLostLine(pending.text, lostAfterMs, lostAfter);
                pending.lostAfter = lostAfter;
                pending.lastMs = lostAfterMs;
            }
        }
        const SpiLogTarget::Outcome outcome = s.target->Write(pending.text, WriteWait);
        lock.lock();

        const std::uint64_t written = pending.Take(outcome.taken);
        s.figures.written += written;
        s.settled += written;
        using Status = SpiLogTarget::Status;
        std::string tell;
        if (outcome.status == Status::Written) {
            s.figures.full = false;
        } else if (outcome.status == Status::Full || outcome.status == Status::Failed) {
            // What the target did not take is lost, and told when it takes again.
            s.figures.lost += pending.transfers;
            s.settled += pending.transfers;
            carriedLost = pending.lostBefore + pending.transfers + pending.lostAfter;
            carriedMs = pending.lastMs;
            pending.Reset();
            if (outcome.status == Status::Full) {
                s.figures.full = true;
                retryAt = SteadyClock::now() + RetryInterval;
                tell = s.TellOnce(s.name + " is full (" + outcome.reason +
                                  "); transfers are left out of it until there is room again");
            } else {
                s.figures.failed = true;
                s.figures.lost += s.queuedLines;
                s.settled += s.queuedLines;
                s.queue.clear();
                s.queuedLines = 0;
                tell = s.TellOnce(s.name + " stopped: " + outcome.reason +
                                  "; going on without the SPI log");
            }
        }
        if (!tell.empty() && s.observer) {
            s.telling = true;
            lock.unlock();
            s.observer(tell);
            lock.lock();
            s.telling = false;
        }
        s.progress.notify_all();
    }
    s.ended = true;
    s.progress.notify_all();
}
