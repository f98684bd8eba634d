#include "session/Session.h"

#include <algorithm>

Session::Session(BridgeLibrary& bridge, const board::BoardWiring& wiring)
    : bus_(std::make_unique<SpiBus>(bridge, false, wiring)) {}

Session::~Session() {
    // Unless a Stop already left a thread running, this waits for everything to end, as the
    // threads' own destructors would (the hour only keeps a fault from hanging for ever).
    if (threadsRemain_ || !Stop(std::chrono::steady_clock::now() + std::chrono::hours(1))) {
        // Still in use by a thread that did not end: kept until the process ends.
        static_cast<void>(monitor_.release());
        static_cast<void>(bus_.release());
    }
}

void Session::StartMonitor(MonitorWindow& window, bool suspended) {
    if (!monitor_) {
        monitor_ = std::make_unique<TPeriodicCheck>(suspended, *bus_, window);
    }
}

bool Session::Stop(Deadline deadline) {
    // Everything is asked first, so the ends overlap.
    if (monitor_) {
        monitor_->Terminate();
    }
    runners_.AskAllToStop();
    if (monitor_) {
        // Waits for the poll under way; an announcement it is making still runs meanwhile.
        const auto left = std::max(std::chrono::steady_clock::duration::zero(),
                                   deadline - std::chrono::steady_clock::now());
        if (monitor_->WaitFor(std::chrono::duration_cast<std::chrono::milliseconds>(left))) {
            monitor_.reset();
        }
    }
    const bool runnersEnded = runners_.StopAll(deadline);
    threadsRemain_ = monitor_ != nullptr || !runnersEnded;
    return !threadsRemain_;
}
