/*
 * Supplies the program's time through an atomic pointer to the installed clock, falling back to a
 * real one built on steady_clock while that pointer is null.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {

std::int64_t RealClock::NowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::SleepUs(std::int64_t us) {
    if (us > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(us));
    }
}

std::time_t RealClock::WallTime() {
    return std::time(nullptr);
}

namespace {
RealClock& TheRealClock() {
    static RealClock clock;
    return clock;
}
std::atomic<Clock*>& Installed() {
    static std::atomic<Clock*> clock{nullptr};
    return clock;
}
}  // namespace

Clock& CurrentClock() {
    // Acquire pairs with the release in SetClock: a thread that sees the new pointer also sees the
    // clock object fully built.
    Clock* clock = Installed().load(std::memory_order_acquire);
    return clock != nullptr ? *clock : TheRealClock();
}

void SetClock(Clock* clock) {
    Installed().store(clock, std::memory_order_release);
}

}  // namespace platform
