/*
 * Runs a thread that aborts the process when the test goes too long without reporting progress.
 * Progress raises a counter under the mutex and wakes the thread, which then starts a fresh wait
 * of the full patience. The destructor sets the stop flag under the same mutex, then joins.
 */
#include "tests/stress/Watchdog.h"

#if defined(__linux__)
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>

namespace stress {

Watchdog::Watchdog(std::chrono::seconds patience)
    : patience_(patience), thread_([this] { Watch(); }) {}

Watchdog::~Watchdog() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void Watchdog::Progress(const std::string& doing) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        ++progress_;
        doing_ = doing;
    }
    changed_.notify_all();
}

void Watchdog::Watch() {
    std::unique_lock<std::mutex> hold(mutex_);
    while (!stopping_) {
        const std::uint64_t seen = progress_;
        // At the timeout the predicate is tested once more, so progress made right at the deadline
        // still counts; a spurious wake does not extend the wait.
        if (!changed_.wait_for(hold, patience_, [&] { return stopping_ || progress_ != seen; })) {
            Bite(doing_);
        }
    }
}

void Watchdog::PrintStacks() {
#if defined(__linux__)
    if (std::system("command -v gdb >/dev/null 2>&1") == 0) {
        const std::string command =
            "gdb -p " + std::to_string(getpid()) + " -batch -nx -ex 'thread apply all bt' >&2";
        [[maybe_unused]] const int ignored = std::system(command.c_str());
    } else {
        std::fprintf(stderr, "watchdog: gdb is not installed; no stacks\n");
    }
#else
    std::fprintf(stderr, "watchdog: no stacks on this system\n");
#endif
}

void Watchdog::Bite(const std::string& doing) {
    std::fprintf(stderr, "watchdog: no progress for %lld s while %s; the threads:\n",
                 static_cast<long long>(patience_.count()), doing.c_str());
    // Flushed here because abort may drop buffered output.
    std::fflush(nullptr);
    PrintStacks();
    std::fflush(nullptr);
    std::abort();
}

}  // namespace stress
