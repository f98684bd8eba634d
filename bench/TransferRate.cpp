// Back-to-back transfers: 2-byte writes at 128 kbit/s through the channel, the MCP2210 driver
// and the virtual board in real time, with the connection monitor running, against the same
// traffic timed by the simulator alone (a transfer's two 1 ms exchanges and the wire beyond
// the first, slept as the board sleeps them, nothing else). The two take turns, second by
// second, so both see the same machine; their ratio is what the host's stack costs.
//   vt_bench_transfer_rate [SECONDS]       default 8 (half of them each way)
// Prints one figure a line: NAME VALUE.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bench/BoardRig.h"
#include "chip/ChipTables.h"
#include "platform/MainThread.h"

namespace {

constexpr std::int64_t FrameUs = 1000;
constexpr std::uint32_t BitRate = 128000;
using Clock = std::chrono::steady_clock;

void Wait(std::chrono::milliseconds time) {
    platform::WaitOnMainThread([] { return false; }, time);
}

// Transfers a second through the whole stack, for `time` (the main thread runs the
// monitor's hand-overs meanwhile).
double ThroughTheStack(bench::BoardRig& rig, std::chrono::milliseconds time) {
    std::atomic<bool> stop{false};
    std::uint64_t transfers = 0;
    double seconds = 0;
    std::thread sender([&] {
        const auto start = Clock::now();
        for (std::uint8_t i = 0; !stop.load(); ++i) {
            SpiBus::Hold(rig.session.Bus())->WriteRead(chip::DecodeRegister,
                                             static_cast<std::uint8_t>(i % 10), 1);
            ++transfers;
        }
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    });
    Wait(time);
    stop.store(true);
    sender.join();
    return static_cast<double>(transfers) / seconds;
}

// The same transfers as the simulator times them, with nothing of the host in between.
double SimulatorAlone(bench::BoardRig& rig, std::chrono::milliseconds time) {
    auto& bridge = rig.board.Bridge();
    const std::int64_t wireUs = bridge.CurrentSpiSettings().ClockingUs(2, true, true);
    std::uint64_t transfers = 0;
    const auto start = Clock::now();
    while (Clock::now() - start < time) {
        bridge.PassTime(FrameUs);  // the exchange that starts it
        bridge.HostWait(std::max<std::int64_t>(wireUs - FrameUs, 0));  // the wire beyond it
        bridge.PassTime(FrameUs);                                      // the exchange that collects
        ++transfers;
    }
    return static_cast<double>(transfers) /
           std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = std::max(argc > 1 ? std::atoi(argv[1]) : 8, 2);
    bench::BoardRig rig(virtualboard::Pacing::RealTime, true);
    if (!rig.WaitForConnection()) {
        std::fprintf(stderr, "the virtual board did not connect\n");
        return 1;
    }
    rig.SetBitRate(BitRate);
    ThroughTheStack(rig, std::chrono::milliseconds(200));  // the settings write, warm caches
    double stack = 0;
    double alone = 0;
    const int turns = seconds / 2;
    for (int turn = 0; turn < turns; ++turn) {
        stack += ThroughTheStack(rig, std::chrono::seconds(1));
        alone += SimulatorAlone(rig, std::chrono::seconds(1));
    }
    stack /= turns;
    alone /= turns;
    const double bound = 1e6 / (2.0 * FrameUs);
    std::printf("b2b.bound_per_second %.1f\n", bound);
    std::printf("b2b.stack_per_second %.1f\n", stack);
    std::printf("b2b.alone_per_second %.1f\n", alone);
    std::printf("b2b.stack_of_bound %.4f\n", stack / bound);
    std::printf("b2b.alone_of_bound %.4f\n", alone / bound);
    std::printf("b2b.ratio %.4f\n", stack / alone);
    std::printf(
        "b2b.wire_us %lld\n",
        static_cast<long long>(rig.board.Bridge().CurrentSpiSettings().ClockingUs(2, true, true)));
    return 0;
}
