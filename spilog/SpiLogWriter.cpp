#include "spilog/SpiLogWriter.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/WriteSignals.h"
#include "platform/WriterThreads.h"
#include "spilog/SpiLogLine.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

std::uint64_t CountLines(std::string_view text) {
    return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

struct SpiLogWriter::State {
    State(std::unique_ptr<SpiLogTarget> t, platform::Reason n, Observer o, std::size_t c, Wording w)
        : target(std::move(t)),
          name(std::move(n)),
          observer(std::move(o)),
          capacity(c),
          wording(std::move(w)) {
        queue.reserve(capacity);
    }

    const std::unique_ptr<SpiLogTarget> target;
    const platform::Reason name;
    const Observer observer;
    const std::size_t capacity;
    const Wording wording;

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
    // The kinds of trouble told: a status with the target's reason for it.
    std::vector<std::pair<SpiLogTarget::Status, platform::Reason>> told;
    bool telling = false;  // the observer is being told: what it is told about is not settled
    bool ended = false;

    // With the mutex held: `message` for the observer, the first time `outcome`'s kind of
    // trouble comes only. A target that fills up again once it had room is not told again
    // (its lines "lost=" say where transfers are missing), but one that fills for another
    // cause, or then fails, is: else the user would wait for the file to resume.
    platform::Reason TellOnce(const SpiLogTarget::Outcome& outcome, platform::Reason message) {
        const std::pair<SpiLogTarget::Status, platform::Reason> kind{outcome.status,
                                                                     outcome.reason};
        if (std::find(told.begin(), told.end(), kind) != told.end()) {
            return {};
        }
        told.push_back(kind);
        return message;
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

void AppendLostLine(std::string& text, const std::string& prefix, std::int64_t ms,
                    std::uint64_t lost) {
    text += prefix + std::to_string(ms) + " lost=" + std::to_string(lost) + "\n";
}

SpiLogWriter::SpiLogWriter(std::unique_ptr<SpiLogTarget> target, platform::Reason name,
                           Observer observer, std::size_t capacity, Wording wording)
    : state_(std::make_shared<State>(std::move(target), std::move(name), std::move(observer),
                                     std::max<std::size_t>(capacity, 2), std::move(wording))),
      thread_(&SpiLogWriter::Run, state_) {}

SpiLogWriter::~SpiLogWriter() {
    if (!stopped_) {
        Stop(CloseTimeout);
    }
}

void SpiLogWriter::Add(const SpiLogRecord& record) {
    // Formatted before the lock is taken, in place unless the transfer is a long one.
    char buffer[SpiLogLine::LineChars(SpiLogLine::RoomBytes) + 1];
    std::size_t length = SpiLogLine::Format(record, buffer, sizeof buffer - 1);
    std::string longLine;
    const char* line = buffer;
    if (length < sizeof buffer - 1) {
        buffer[length++] = '\n';
    } else {
        longLine = SpiLogLine::Format(record) + '\n';
        line = longLine.data();
        length = longLine.size();
    }
    Queue(line, length, record.ms);
}

void SpiLogWriter::AddLine(std::string_view line, std::int64_t ms) {
    std::string whole;
    whole.reserve(line.size() + 1);
    whole.append(line);
    whole += '\n';
    Queue(whole.data(), whole.size(), ms);
}

void SpiLogWriter::Queue(const char* line, std::size_t length, std::int64_t ms) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.added;
    if (s.figures.failed || s.stopping || s.queue.size() + length > s.capacity) {
        ++s.settled;
        ++s.figures.lost;
        ++s.lostUntold;
        s.lastLostMs = ms;
        return;
    }
    const bool wasEmpty = s.queue.empty();
    s.queue.append(line, length);
    ++s.queuedLines;
    s.lastQueuedMs = ms;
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
    return platform::StopWithin(thread_, *state_, timeout);
}

SpiLogWriter::Figures SpiLogWriter::Counts() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->figures;
}

// The writer thread's loop, in steps: wait for work, take a batch, write it, settle what
// the target did with it. Everything but the write is done holding the state's mutex.
class SpiLogWriter::Drainer {
  public:
    explicit Drainer(State& s) : s_(s) {
        pending_.text.reserve(s.capacity + 64);  // the queue and two lines for lost transfers
        batch_.reserve(s.capacity);
    }

    // False when the thread is to end: stopped, the stop's time is up, or the file failed.
    bool WaitForWork(std::unique_lock<std::mutex>& lock) {
        for (;;) {
            if (s_.figures.failed) {
                return false;
            }
            if (!s_.queue.empty() || s_.lostUntold > 0 || carriedLost_ > 0 || !pending_.Empty()) {
                break;
            }
            s_.progress.notify_all();
            if (s_.stopping) {
                return false;
            }
            s_.wakeup.wait(lock, [&] { return s_.stopping || !s_.queue.empty(); });
        }
        // Gather a batch for a flush interval; a full target or one that did not take the
        // last batch is tried again later, not at once.
        const bool held = s_.figures.full || !pending_.Empty();
        SteadyClock::time_point until =
            s_.figures.full ? retryAt_ : SteadyClock::now() + FlushInterval;
        if (s_.stopping) {
            until = std::min(until, s_.stopBy);
        }
        s_.wakeup.wait_until(lock, until, [&] {
            return s_.hurry || (!held && (s_.stopping || s_.queue.size() >= s_.capacity / 2));
        });
        s_.hurry = false;
        return !(s_.stopping && SteadyClock::now() >= s_.stopBy);
    }

    // Writes what is pending, or a new batch when nothing is; the mutex is let go meanwhile.
    SpiLogTarget::Outcome Write(std::unique_lock<std::mutex>& lock) {
        const bool fresh = pending_.Empty();
        std::uint64_t lines = 0;
        std::int64_t lastMs = 0;
        std::uint64_t lostAfter = 0;
        std::int64_t lostAfterMs = 0;
        if (fresh) {
            batch_.swap(s_.queue);
            lines = std::exchange(s_.queuedLines, 0);
            lastMs = s_.lastQueuedMs;
            // Dropped while the queue was full: after everything in it.
            lostAfter = std::exchange(s_.lostUntold, 0);
            lostAfterMs = s_.lastLostMs;
        }
        lock.unlock();
        if (fresh) {
            pending_.lastMs = carriedMs_;
            if (carriedLost_ > 0) {
                AppendLostLine(pending_.text, s_.wording.lostPrefix, carriedMs_, carriedLost_);
                pending_.lostBefore = std::exchange(carriedLost_, 0);
            }
            pending_.text += batch_;
            batch_.clear();
            pending_.transfers = lines;
            if (lines > 0) {
                pending_.lastMs = lastMs;
            }
            if (lostAfter > 0) {
                AppendLostLine(pending_.text, s_.wording.lostPrefix, lostAfterMs, lostAfter);
                pending_.lostAfter = lostAfter;
                pending_.lastMs = lostAfterMs;
            }
        }
        const SpiLogTarget::Outcome outcome = s_.target->Write(pending_.text, WriteWait);
        lock.lock();
        return outcome;
    }

    // Counts what the target took and what is lost; returns what the observer is to be told.
    platform::Reason Settle(const SpiLogTarget::Outcome& outcome) {
        const std::uint64_t written = pending_.Take(outcome.taken);
        s_.figures.written += written;
        s_.settled += written;
        using Status = SpiLogTarget::Status;
        if (outcome.status == Status::Written) {
            s_.figures.full = false;
        }
        if (outcome.status != Status::Full && outcome.status != Status::Failed) {
            return {};
        }
        // What the target did not take is lost, and told when it takes again.
        s_.figures.lost += pending_.transfers;
        s_.settled += pending_.transfers;
        carriedLost_ = pending_.lostBefore + pending_.transfers + pending_.lostAfter;
        carriedMs_ = pending_.lastMs;
        pending_.Reset();
        if (outcome.status == Status::Full) {
            s_.figures.full = true;
            retryAt_ = SteadyClock::now() + RetryInterval;
            return s_.TellOnce(outcome,
                               platform::Reason::Of("%1 is full (%2); %3", "%1已满（%2）；%3",
                                                    {s_.name, outcome.reason, s_.wording.leftOut}));
        }
        s_.figures.failed = true;
        s_.figures.lost += s_.queuedLines;
        s_.settled += s_.queuedLines;
        s_.queue.clear();
        s_.queuedLines = 0;
        return s_.TellOnce(outcome,
                           platform::Reason::Of("%1 stopped: %2; %3", "%1已停止：%2；%3",
                                                {s_.name, outcome.reason, s_.wording.goingOn}));
    }

  private:
    State& s_;
    Pending pending_;
    std::string batch_;
    // Transfers lost from a batch the target did not take: told before the next batch.
    std::uint64_t carriedLost_ = 0;
    std::int64_t carriedMs_ = 0;
    SteadyClock::time_point retryAt_{};
};

void SpiLogWriter::Run(std::shared_ptr<State> state) {
    platform::BlockWriteSignals();
    State& s = *state;
    Drainer drainer(s);
    std::unique_lock<std::mutex> lock(s.mutex);
    while (drainer.WaitForWork(lock)) {
        const platform::Reason tell = drainer.Settle(drainer.Write(lock));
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
