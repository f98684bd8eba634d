#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

class TTests;

// The demonstration runners that still run, each with the owner that started it (a card, a
// bench). User-interface thread only: a runner's end is handed to that thread, where the
// runner leaves the registry just before it frees itself, so every runner registered is
// alive.
class RunnerRegistry {
  public:
    using Deadline = std::chrono::steady_clock::time_point;

    RunnerRegistry() = default;
    // Runners still registered no longer reach the registry, nor their owners, when they end.
    ~RunnerRegistry();
    RunnerRegistry(const RunnerRegistry&) = delete;
    RunnerRegistry& operator=(const RunnerRegistry&) = delete;

    // Registers a runner just created, before its end can be handed over; `ended` runs when it
    // ends, unless its owner has let go of it by then.
    void Add(TTests* runner, const void* owner, std::function<void()> ended = {});
    // The owner is going: its runners stay registered (they are still stopped and waited for)
    // but their `ended` is no longer called.
    void Forget(const void* owner);

    bool Contains(const TTests* runner) const;
    std::size_t Count() const { return entries_.size(); }
    std::size_t CountOf(const void* owner) const;

    // Asks the runners of `owner` (or every runner) to stop, and waits, running hand-overs,
    // until none of them runs or `deadline` has passed. True when none of them runs.
    bool Stop(const void* owner, Deadline deadline);
    bool StopAll(Deadline deadline);
    // Asks every runner to stop, without waiting.
    void AskAllToStop();

  private:
    struct Entry {
        TTests* runner;
        const void* owner;
        std::function<void()> ended;
    };
    void Ended(TTests* runner);
    bool StopWhere(const std::function<bool(const Entry&)>& chosen, Deadline deadline);

    std::vector<Entry> entries_;
};
