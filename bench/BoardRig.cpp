#include "bench/BoardRig.h"

#include <chrono>

#include "demos/tests.h"
#include "platform/MainThread.h"

namespace bench {

BoardRig::BoardRig(bool monitorRuns)
    : monitor(std::make_unique<TPeriodicCheck>(!monitorRuns, &lock, &channel, window)) {}

BoardRig::~BoardRig() {
    StopRunner();
    monitor.reset();
}

bool BoardRig::ConnectByPolling() {
    for (int poll = 0; poll < 10 && !connected.load(); ++poll) {
        monitor->Poll();
    }
    return connected.load();
}

bool BoardRig::WaitForConnection() {
    return platform::WaitOnMainThread([this] { return connected.load(); }, std::chrono::seconds(5));
}

void BoardRig::SetBitRate(std::uint32_t bitRate) {
    TCriticalSection::Guard hold(lock);
    channel.SetBitRate(bitRate);
}

void BoardRig::StartRunner(std::int32_t port, std::int32_t demo, std::int32_t lowest,
                           std::int32_t width) {
    StopRunner();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    runnerEnded_ = ended;
    runner_ = new TTests(true, &lock, &channel, port, demo, lowest, width);
    // Runs on the main thread just before the runner frees itself.
    runner_->OnTerminate = [ended] { ended->store(true); };
    runner_->Start();
}

void BoardRig::StopRunner() {
    if (runner_ == nullptr) {
        return;
    }
    // OnTerminate runs on this thread, so a runner not yet marked ended is still alive.
    if (!runnerEnded_->load()) {
        runner_->Terminate();
    }
    platform::WaitOnMainThread([ended = runnerEnded_] { return ended->load(); });
    runner_ = nullptr;
    runnerEnded_.reset();
}

}  // namespace bench
