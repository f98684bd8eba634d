#pragma once

#include <chrono>
#include <memory>

#include "bus/BridgeLibrary.h"
#include "bus/SpiBus.h"
#include "demos/RunnerRegistry.h"
#include "monitor/MonitorWindow.h"
#include "monitor/PeriodicCheck.h"

// What runs while the program runs, without any widget: the bus, the connection monitor and
// the registry of the demonstration runners that still run, and their one shutdown. The main
// window builds one; the benchmarks' rig and the tests build the same. User-interface thread
// only.
class Session {
  public:
    using Deadline = std::chrono::steady_clock::time_point;

    // `wiring`: the board's (see TSpiChannel).
    explicit Session(BridgeLibrary& bridge, const board::BoardWiring& wiring = {});
    // Stops what still runs and waits for it. After a Stop that left a thread running, that
    // thread and the bus are left alive instead: the process must then end without them.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    SpiBus& Bus() { return *bus_; }
    RunnerRegistry& Runners() { return runners_; }
    // Starts the connection monitor, which talks to `window`; `suspended`: the caller polls
    // it instead (TPeriodicCheck::Poll). Once.
    void StartMonitor(MonitorWindow& window, bool suspended = false);
    // The monitor while it runs; null before it started and once it has ended in Stop.
    TPeriodicCheck* Monitor() const { return monitor_.get(); }

    // Asks the monitor and every runner to stop and waits, running hand-overs meanwhile, until
    // all have ended or `deadline` has passed; one stuck behind a bus lock held that long is
    // left running. True when everything ended. May be called again to wait longer.
    bool Stop(Deadline deadline);
    // True when the last Stop left a thread running.
    bool ThreadsRemain() const { return threadsRemain_; }

  private:
    std::unique_ptr<SpiBus> bus_;
    RunnerRegistry runners_;
    std::unique_ptr<TPeriodicCheck> monitor_;
    bool threadsRemain_ = false;
};
