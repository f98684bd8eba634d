// Back-to-back transfers: 2-byte writes at 128 kbit/s through the channel, the MCP2210 driver
// and the virtual board in real time, with the connection monitor running, against the same
// traffic timed by the simulator alone: a transfer's two 1 ms exchanges and the wire beyond
// the first, and the monitor's pin reads as often as it made them, slept as the board sleeps
// them, nothing else. The two take turns, second by second, so both see the same machine;
// the median of the turns' ratios is what the host's stack costs.
//   vt_bench_transfer_rate [SECONDS]       default 10 (half of them each way)
// Prints one figure a line: NAME VALUE.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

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

constexpr std::uint8_t GetPinValues = 0x31;

struct Turn {
    double transfersPerSecond = 0;
    double pinReadsPerSecond = 0;
};

// Transfers a second through the whole stack, for `time` (the main thread runs the
// monitor's hand-overs meanwhile), and the monitor's pin reads meanwhile.
Turn ThroughTheStack(bench::BoardRig& rig, std::chrono::milliseconds time) {
    const std::uint64_t pinsBefore = rig.board.Bridge().Counters().perCommand[GetPinValues];
    std::atomic<bool> stop{false};
    std::uint64_t transfers = 0;
    double seconds = 0;
    std::thread sender([&] {
        const auto start = Clock::now();
        for (std::uint8_t i = 0; !stop.load(); ++i) {
            SpiBus::Hold(rig.session.Bus())
                ->WriteRead(chip::DecodeRegister, static_cast<std::uint8_t>(i % 10), 1);
            ++transfers;
        }
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    });
    Wait(time);
    stop.store(true);
    sender.join();
    const std::uint64_t pins = rig.board.Bridge().Counters().perCommand[GetPinValues] - pinsBefore;
    return {static_cast<double>(transfers) / seconds, static_cast<double>(pins) / seconds};
}

// The same traffic as the simulator times it, with nothing of the host in between.
double SimulatorAlone(bench::BoardRig& rig, std::chrono::milliseconds time,
                      double pinReadsPerSecond) {
    auto& bridge = rig.board.Bridge();
    const std::int64_t wireUs = bridge.CurrentSpiSettings().ClockingUs(2, true, true);
    std::uint64_t transfers = 0;
    std::uint64_t pinReads = 0;
    const auto start = Clock::now();
    while (Clock::now() - start < time) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (static_cast<double>(pinReads) < elapsed * pinReadsPerSecond) {
            bridge.PassTime(FrameUs);  // the monitor's pin read
            ++pinReads;
        }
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
    const int seconds = std::max(argc > 1 ? std::atoi(argv[1]) : 10, 2);
    bench::BoardRig rig(virtualboard::Pacing::RealTime, true);
    if (!rig.WaitForConnection()) {
        std::fprintf(stderr, "the virtual board did not connect\n");
        return 1;
    }
    rig.SetBitRate(BitRate);
    ThroughTheStack(rig, std::chrono::milliseconds(200));  // the settings write, warm caches
    double stack = 0;
    double alone = 0;
    double pinReads = 0;
    std::vector<double> ratios;
    const int turns = seconds / 2;
    for (int turn = 0; turn < turns; ++turn) {
        const Turn through = ThroughTheStack(rig, std::chrono::seconds(1));
        const double simulated =
            SimulatorAlone(rig, std::chrono::seconds(1), through.pinReadsPerSecond);
        stack += through.transfersPerSecond / turns;
        alone += simulated / turns;
        pinReads += through.pinReadsPerSecond / turns;
        ratios.push_back(through.transfersPerSecond / simulated);
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = turns % 2 == 1
                              ? ratios[ratios.size() / 2]
                              : (ratios[ratios.size() / 2 - 1] + ratios[ratios.size() / 2]) / 2;
    const double bound = 1e6 / (2.0 * FrameUs);
    std::printf("bound_per_second %.1f\n", bound);
    std::printf("stack_per_second %.1f\n", stack);
    std::printf("alone_per_second %.1f\n", alone);
    std::printf("stack_of_bound %.4f\n", stack / bound);
    std::printf("alone_of_bound %.4f\n", alone / bound);
    std::printf("ratio %.4f\n", median);
    std::printf("pin_reads_per_second %.1f\n", pinReads);
    std::printf(
        "b2b.wire_us %lld\n",
        static_cast<long long>(rig.board.Bridge().CurrentSpiSettings().ClockingUs(2, true, true)));
    return 0;
}
