#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <utility>

#include "platform/Clock.h"
#include "platform/ThreadWatch.h"

namespace testsupport {

// Simulated time for tests. Time stands still while any taking-part thread runs and jumps
// to the earliest wake-up as soon as all of them sleep, so a demonstration that sleeps for
// minutes runs in milliseconds, in the same order of events as in real time.
//
// Taking part: every worker thread started while the clock is installed (TThread tells the
// clock as its thread watch), and any other thread for the duration of its own SleepUs. A thread
// that waits for something else than the clock (a lock, a hand-over to the main thread) counts as
// running. The main thread keeps running hand-overs from workers while it sleeps on this clock.
class VirtualClock final : public platform::Clock, public platform::ThreadWatch {
  public:
    // `wallStart`: calendar time at virtual time 0 (default 2026-01-01 00:00:00 UTC).
    explicit VirtualClock(std::time_t wallStart = 1767225600);

    std::int64_t NowUs() override;
    void SleepUs(std::int64_t us) override;
    std::time_t WallTime() override;
    void ThreadStarted() override;
    void ThreadEnded() override;
    void ThreadEntered() override;

    // The calling thread takes part until Leave: time then moves only while it sleeps on this
    // clock, so a test can look at a state without time running on behind its back.
    void Join();
    void Leave();

    // Sets the calendar time that corresponds to the present virtual time.
    void SetWallTime(std::time_t now);
    // Number of threads that take part now, and how many of them sleep.
    int Participants();
    int Sleepers();

  private:
    struct Sleeper {
        std::atomic<bool> awake{false};
        bool onMainThread = false;
    };
    void AdvanceIfIdle();  // with mutex_ held

    std::mutex mutex_;
    std::condition_variable woken_;
    std::int64_t now_ = 0;
    std::time_t wallBase_;
    int participants_ = 0;
    int asleep_ = 0;
    std::uint64_t nextSeq_ = 0;
    std::multimap<std::pair<std::int64_t, std::uint64_t>, Sleeper*> sleepers_;
};

// Makes the calling thread take part in a virtual clock for a scope (see VirtualClock::Join).
// Installs a virtual clock as the program's clock and thread watch for a scope.
class ScopedVirtualClock {
  public:
    explicit ScopedVirtualClock(VirtualClock& clock);
    ~ScopedVirtualClock();
    ScopedVirtualClock(const ScopedVirtualClock&) = delete;
    ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;
};

class ScopedParticipant {
  public:
    explicit ScopedParticipant(VirtualClock& clock) : clock_(clock) { clock_.Join(); }
    ~ScopedParticipant() { clock_.Leave(); }
    ScopedParticipant(const ScopedParticipant&) = delete;
    ScopedParticipant& operator=(const ScopedParticipant&) = delete;

  private:
    VirtualClock& clock_;
};

}  // namespace testsupport
