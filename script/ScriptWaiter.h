#pragma once

#include <chrono>
#include <functional>

namespace script {

// Every wait of a script, on the main thread: it runs the hand-overs of the monitor and the
// demonstrations meanwhile (and `pump`, what the event loop has for this thread: a close
// signal), in steps of StepMs of the program's clock, so a virtual clock moves it too.
class ScriptWaiter {
  public:
    static constexpr int StepMs = 2;
    using Pump = std::function<void()>;

    explicit ScriptWaiter(Pump pump = {}) : pump_(std::move(pump)) {}

    enum class Ends { OnInterrupt, OnlyInTime };

    // Until `done` holds (tested after each step; null: never), `timeout` has passed or
    // Interrupt was called (unless OnlyInTime: a stop that must be waited for). True when
    // `done` held.
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout,
                 Ends ends = Ends::OnInterrupt);
    // One round of hand-overs and the pump, without waiting.
    void RunPending();

    // A close signal: every wait under way or to come ends at once.
    void Interrupt() { interrupted_ = true; }
    bool Interrupted() const { return interrupted_; }

  private:
    Pump pump_;
    bool interrupted_ = false;
};

}  // namespace script
