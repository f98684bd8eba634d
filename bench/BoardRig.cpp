#include "bench/BoardRig.h"

#include <chrono>

#include "demos/tests.h"
#include "platform/MainThread.h"

namespace bench {

BoardRig::BoardRig(virtualboard::Pacing pacing, bool monitorRuns)
    : board(pacing), monitor(std::make_unique<TPeriodicCheck>(!monitorRuns, bus, window)) {}

BoardRig::~BoardRig() {
    StopRunners();
    monitor.reset();
}

bool BoardRig::ConnectByPolling() {
    for (int poll = 0; poll < 10 && !bus.IsConnected(); ++poll) {
        monitor->Poll();
    }
    return bus.IsConnected();
}

bool BoardRig::WaitForConnection() {
    return platform::WaitOnMainThread([this] { return bus.IsConnected(); },
                                      std::chrono::seconds(5));
}

void BoardRig::SetBitRate(std::uint32_t bitRate) {
    SpiBus::Hold(bus)->SetBitRate(bitRate);
}

void BoardRig::StartRunner(std::int32_t port, std::int32_t demo, std::int32_t lowest,
                           std::int32_t width) {
    Runner& runner = runners_.at(static_cast<std::size_t>(port - 1));
    auto ended = std::make_shared<std::atomic<bool>>(false);
    runner.ended = ended;
    runner.thread = new TTests(true, bus, port, demo, lowest, width);
    // Runs on the main thread just before the runner frees itself.
    runner.thread->OnTerminate = [ended] { ended->store(true); };
    runner.thread->Start();
}

void BoardRig::StopRunners() {
    // OnTerminate runs on this thread, so a runner not yet marked ended is still alive.
    for (Runner& runner : runners_) {
        if (runner.thread != nullptr && !runner.ended->load()) {
            runner.thread->Terminate();
        }
    }
    for (Runner& runner : runners_) {
        if (runner.thread != nullptr) {
            platform::WaitOnMainThread([ended = runner.ended] { return ended->load(); });
        }
        runner = Runner{};
    }
}

}  // namespace bench
