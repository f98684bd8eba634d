/*
 * Keeps a list of running demonstrations and removes each one when its OnTerminate handler
 * arrives. Stopping is a request followed by a wait: Terminate is called on the chosen runners,
 * and the wait lets the handlers run until none of them is listed.
 */
#include "demos/RunnerRegistry.h"

#include <algorithm>

#include "demos/tests.h"
#include "platform/MainThread.h"

RunnerRegistry::~RunnerRegistry() {
    for (const Entry& entry : entries_) {
        // The handler set in Add captures this registry by address and would otherwise be called
        // after it is gone.
        entry.runner->OnTerminate = nullptr;
    }
}

void RunnerRegistry::Add(TTests* runner, const void* owner, std::function<void()> ended) {
    entries_.push_back({runner, owner, std::move(ended)});
    runner->OnTerminate = [this, runner] { Ended(runner); };
}

void RunnerRegistry::Forget(const void* owner) {
    for (Entry& entry : entries_) {
        if (entry.owner == owner) {
            // The entry keeps the owner's address, which is only compared and never followed, so
            // Stop and CountOf still find the runner.
            entry.ended = nullptr;
        }
    }
}

bool RunnerRegistry::Contains(const TTests* runner) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [runner](const Entry& entry) { return entry.runner == runner; });
}

std::size_t RunnerRegistry::CountOf(const void* owner) const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(),
                      [owner](const Entry& entry) { return entry.owner == owner; }));
}

bool RunnerRegistry::Stop(const void* owner, Deadline deadline) {
    return StopWhere([owner](const Entry& entry) { return entry.owner == owner; }, deadline);
}

bool RunnerRegistry::StopAll(Deadline deadline) {
    return StopWhere([](const Entry&) { return true; }, deadline);
}

void RunnerRegistry::AskAllToStop() {
    for (const Entry& entry : entries_) {
        entry.runner->Terminate();
    }
}

bool RunnerRegistry::StopWhere(const std::function<bool(const Entry&)>& chosen, Deadline deadline) {
    // All are asked before any is waited for, so they wind down side by side within one deadline.
    for (const Entry& entry : entries_) {
        if (chosen(entry)) {
            entry.runner->Terminate();
        }
    }
    // A deadline already past gives a wait of zero, not a negative one.
    const auto left = std::max(std::chrono::steady_clock::duration::zero(),
                               deadline - std::chrono::steady_clock::now());
    return platform::WaitOnMainThread(
        [&] { return std::none_of(entries_.begin(), entries_.end(), chosen); },
        std::chrono::duration_cast<std::chrono::milliseconds>(left));
}

void RunnerRegistry::Ended(TTests* runner) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [runner](const Entry& entry) {
        return entry.runner == runner;
    });
    if (found == entries_.end()) {
        return;
    }
    // The callback is moved out because erasing destroys the entry. It runs last, so it finds the
    // runner already gone from the list and may itself change the registry.
    const std::function<void()> ended = std::move(found->ended);
    entries_.erase(found);
    if (ended) {
        ended();
    }
}
