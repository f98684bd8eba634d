#pragma once

#include <functional>
#include <memory>

namespace platform {

// The signals that ask a program to end (SIGTERM from `kill` or a service manager, SIGINT
// from Ctrl+C, SIGHUP when the terminal goes away), delivered to the event loop of the thread
// that made this object instead of ending the process at once: the program can then close as
// its window's close box does, and end with ExitStatus afterwards.
//
// The signal handler only writes the signal's number into a pipe of its own, whose reading
// end the event loop watches; `handler` runs there, once for each signal caught. A signal the
// process was started with ignored stays ignored (`nohup`, a shell's background job). One
// object at a time; the previous handlers come back when it is destroyed.
class CloseSignals {
  public:
    using Handler = std::function<void(int signal)>;

    explicit CloseSignals(Handler handler);
    ~CloseSignals();
    CloseSignals(const CloseSignals&) = delete;
    CloseSignals& operator=(const CloseSignals&) = delete;

    // What a shell reports for a process that `signal` ended: the status to end with once
    // the close it asked for is done.
    static constexpr int ExitStatus(int signal) { return 128 + signal; }

  private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

}  // namespace platform
