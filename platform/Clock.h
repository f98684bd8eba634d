#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

// The one source of time for every sleep, pause and time-of-day reading in the program.
// The real clock is the default; tests install a clock of simulated time so that threads and
// demonstrations run in milliseconds what takes minutes.
class Clock {
  public:
    virtual ~Clock() = default;

    // Monotonic time in microseconds since an arbitrary start.
    virtual std::int64_t NowUs() = 0;
    // Blocks the calling thread for the given time (0 or less returns at once).
    virtual void SleepUs(std::int64_t us) = 0;
    // Calendar time in seconds, as std::time gives it.
    virtual std::time_t WallTime() = 0;

    void SleepMs(std::int64_t ms) { SleepUs(ms * 1000); }
    std::int64_t NowMs() { return NowUs() / 1000; }
};

class RealClock final : public Clock {
  public:
    std::int64_t NowUs() override;
    void SleepUs(std::int64_t us) override;
    std::time_t WallTime() override;
};

// The clock in use. Never null.
Clock& CurrentClock();
// Replaces the clock in use; nullptr restores the real clock. Install it before any
// thread that uses the clock starts, and restore it after they have all ended.
void SetClock(Clock* clock);

}  // namespace platform
