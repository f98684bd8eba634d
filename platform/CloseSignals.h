#pragma once

#include <functional>
#include <memory>

namespace platform {

// The signals that ask a program to end (SIGTERM from `kill` or a service manager, SIGINT
// from Ctrl+C, SIGHUP when the terminal goes away), delivered to the event loop of the thread
// that made this object instead of ending the process at once: the program can then close as
// its window's close box does, and end with ExitStatus afterwards.
//
// No thread of the program ever runs a handler for them: DeferCloseSignals blocks them before
// the first thread starts, so every thread inherits the block, and a thread of this object's
// own takes them with sigwait and writes each number into a pipe, whose reading end the event
// loop watches; `handler` runs there, once for each signal taken. A handler would interrupt
// whichever thread the kernel chose, and a bridge read interrupted in its poll reports an
// error, as if the board were gone. A signal the process was started with ignored stays
// ignored (`nohup`, a shell's background job). One object at a time.
class CloseSignals {
  public:
    using Handler = std::function<void(int signal)>;

    // Requires DeferCloseSignals() before any other thread of the process started.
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

// Blocks the close signals that are not ignored in the calling thread, so that the threads it
// starts afterwards inherit the block; call it first thing, on the main thread. Until a
// CloseSignals takes them, the signals wait, pending: none is lost, and none ends the process.
void DeferCloseSignals();

}  // namespace platform
