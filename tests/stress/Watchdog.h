#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace stress {

// Fails a test that stops making progress: when `Progress` has not been called for
// `patience` of real time, it prints what the test was doing and every thread's stack (with
// gdb on Linux where it is installed), then aborts the process. A hang guard only: no test result
// depends on real time.
class Watchdog {
  public:
    explicit Watchdog(std::chrono::seconds patience);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // The test moved on; `doing` says what it does next (for the report of a hang).
    void Progress(const std::string& doing);

  private:
    void Watch();
    [[noreturn]] void Bite(const std::string& doing);
    // Every thread's stack on the standard error: Linux, with gdb; elsewhere a line saying so.
    static void PrintStacks();

    const std::chrono::seconds patience_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t progress_ = 0;
    std::string doing_ = "starting";
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace stress
