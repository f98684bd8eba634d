#include "bench/BoardRig.h"

#include <chrono>

#include "demos/tests.h"
#include "platform/MainThread.h"

namespace bench {
namespace {
// A guard against a hang only.
constexpr std::chrono::seconds Patience(60);
}  // namespace

BoardRig::BoardRig(virtualboard::Pacing pacing, bool monitorRuns) : board(pacing) {
    session.StartMonitor(window, !monitorRuns);
}

BoardRig::~BoardRig() {
    // A monitor polled by hand never started its thread, which would then never end: started
    // once told to stop, it ends at its first test of that (a running one is not started again).
    session.Monitor()->Terminate();
    session.Monitor()->Start();
    session.Stop(std::chrono::steady_clock::now() + Patience);
}

bool BoardRig::ConnectByPolling() {
    // Gives up after ten polls, and makes none when already connected.
    for (int poll = 0; poll < 10 && !session.Bus().IsConnected(); ++poll) {
        session.Monitor()->Poll();
    }
    return session.Bus().IsConnected();
}

bool BoardRig::WaitForConnection() {
    return platform::WaitOnMainThread([this] { return session.Bus().IsConnected(); },
                                      std::chrono::seconds(5));
}

void BoardRig::SetBitRate(std::uint32_t bitRate) {
    // The temporary Hold lasts until the end of this statement.
    SpiBus::Hold(session.Bus())->SetBitRate(bitRate);
}

void BoardRig::StartRunner(std::int32_t port, std::int32_t demo, std::int32_t lowest,
                           std::int32_t width) {
    auto* runner = new TTests(true, session.Bus(), port, demo, lowest, width);
    // Registered before it starts, so StopAll can reach it from its first step.
    session.Runners().Add(runner, this);
    runner->Start();
}

void BoardRig::StopRunners() {
    session.Runners().StopAll(std::chrono::steady_clock::now() + Patience);
}

}  // namespace bench
