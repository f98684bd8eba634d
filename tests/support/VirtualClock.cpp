#include "tests/support/VirtualClock.h"

#include "platform/MainThread.h"

namespace testsupport {

using platform::IsMainThread;
using platform::WaitOnMainThread;
using platform::WakeMainThread;
namespace {
// Set on a worker thread that the clock already counts (from TThread::Start).
thread_local const VirtualClock* countedBy = nullptr;
}  // namespace

VirtualClock::VirtualClock(std::time_t wallStart) : wallBase_(wallStart) {}

std::int64_t VirtualClock::NowUs() {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

std::time_t VirtualClock::WallTime() {
    std::lock_guard<std::mutex> lock(mutex_);
    return wallBase_ + static_cast<std::time_t>(now_ / 1000000);
}

void VirtualClock::SetWallTime(std::time_t now) {
    std::lock_guard<std::mutex> lock(mutex_);
    wallBase_ = now - static_cast<std::time_t>(now_ / 1000000);
}

void VirtualClock::ThreadStarted() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++participants_;
}

void VirtualClock::ThreadEntered() {
    countedBy = this;
}

// On the main thread, which may itself take part: the worker's own mark ends with its thread,
// which does not sleep on the clock any more.
void VirtualClock::ThreadEnded() {
    std::lock_guard<std::mutex> lock(mutex_);
    --participants_;
    AdvanceIfIdle();
}

void VirtualClock::Join() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++participants_;
    countedBy = this;
}

void VirtualClock::Leave() {
    std::lock_guard<std::mutex> lock(mutex_);
    countedBy = nullptr;
    --participants_;
    AdvanceIfIdle();
}

int VirtualClock::Participants() {
    std::lock_guard<std::mutex> lock(mutex_);
    return participants_;
}

int VirtualClock::Sleepers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asleep_;
}

void VirtualClock::AdvanceIfIdle() {
    if (asleep_ < participants_ || sleepers_.empty()) {
        return;
    }
    // Everyone sleeps: jump to the earliest wake-up and wake everyone due then.
    const std::int64_t next = sleepers_.begin()->first.first;
    if (next > now_) {
        now_ = next;
    }
    while (!sleepers_.empty() && sleepers_.begin()->first.first <= now_) {
        Sleeper* sleeper = sleepers_.begin()->second;
        sleepers_.erase(sleepers_.begin());
        --asleep_;
        sleeper->awake = true;
        if (sleeper->onMainThread) {
            WakeMainThread();  // lock order: clock, then hand-over queue; never the reverse
        }
    }
    woken_.notify_all();
}

void VirtualClock::SleepUs(std::int64_t us) {
    if (us <= 0) {
        return;
    }
    const bool temporary = countedBy != this;
    Sleeper me;
    me.onMainThread = IsMainThread();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (temporary) {
            ++participants_;
        }
        sleepers_.emplace(std::make_pair(now_ + us, nextSeq_++), &me);
        ++asleep_;
        AdvanceIfIdle();
    }
    if (me.onMainThread) {
        // Keep running hand-overs while asleep: a worker that hands over to the main thread
        // must be able to go on, or it would never sleep and time would stand still.
        WaitOnMainThread([&] { return me.awake.load(); });
    } else {
        std::unique_lock<std::mutex> lock(mutex_);
        woken_.wait(lock, [&] { return me.awake.load(); });
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (temporary) {
        --participants_;
        AdvanceIfIdle();
    }
}

ScopedVirtualClock::ScopedVirtualClock(VirtualClock& clock) {
    platform::SetClock(&clock);
    platform::SetThreadWatch(&clock);
}

ScopedVirtualClock::~ScopedVirtualClock() {
    platform::SetThreadWatch(nullptr);
    platform::SetClock(nullptr);
}

}  // namespace testsupport
