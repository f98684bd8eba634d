// Values per second of a counting demonstration on the virtual board in real time (USB
// frames of 1 ms and the wire's clocking slept, as the program runs it), beside the running
// connection monitor, against the ideal: one value per 10 ms sleep plus one transfer at the
// bridge's limit. A transfer needs the exchange that starts it (one frame; the wire starts
// clocking with it) and the exchange that collects the bytes, which can start only once the
// wire is done and the first exchange is back: max(frame, wire) + frame.
//   vt_bench_counting_rate [SECONDS] [RATE_KBPS...]      default: 5 s at 24, 64 and 128
// Prints one figure a line: NAME VALUE.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BoardRig.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "virtualboard/BridgeSettings.h"

namespace {

constexpr std::int64_t FrameUs = 1000;
constexpr std::int64_t StepSleepUs = 10000;  // the counting step's sleep
constexpr int Width = 3;                     // three decode commands a value: 6 bytes

// Real time passes while the main thread runs the monitor's hand-overs.
void Wait(std::chrono::milliseconds time) {
    platform::WaitOnMainThread([] { return false; }, time);
}

std::int64_t IdealStepUs(const virtualboard::SpiSettings& settings) {
    const std::int64_t wireUs = settings.ClockingUs(2 * Width, true, true);
    return StepSleepUs + std::max(FrameUs, wireUs) + FrameUs;
}

void Measure(int rateKbps, int seconds) {
    bench::BoardRig rig(virtualboard::Pacing::RealTime, true);
    if (!rig.WaitForConnection()) {
        std::fprintf(stderr, "the virtual board did not connect\n");
        std::exit(1);
    }
    if (rateKbps != 64) {
        rig.SetBitRate(static_cast<std::uint32_t>(rateKbps) * 1000);
    }
    rig.StartRunner(1, 0, 0, Width);
    Wait(std::chrono::milliseconds(300));  // past the first transfer and its settings write

    auto& bridge = rig.board.Bridge();
    platform::Clock& clock = platform::CurrentClock();
    const std::uint64_t before = bridge.Counters().transfers;
    const std::int64_t startUs = clock.NowUs();
    Wait(std::chrono::seconds(seconds));
    const std::uint64_t values = bridge.Counters().transfers - before;
    const std::int64_t elapsedUs = clock.NowUs() - startUs;
    rig.StopRunners();

    const double perSecond = static_cast<double>(values) * 1e6 / static_cast<double>(elapsedUs);
    const double ideal = 1e6 / static_cast<double>(IdealStepUs(bridge.CurrentSpiSettings()));
    const std::string name = "rate" + std::to_string(rateKbps);
    std::printf("%s.applied_bit_rate %u\n", name.c_str(), bridge.CurrentSpiSettings().bitRate);
    std::printf(
        "%s.wire_us %lld\n", name.c_str(),
        static_cast<long long>(bridge.CurrentSpiSettings().ClockingUs(2 * Width, true, true)));
    std::printf("%s.values_per_second %.2f\n", name.c_str(), perSecond);
    std::printf("%s.ideal_per_second %.2f\n", name.c_str(), ideal);
    std::printf("%s.of_ideal %.4f\n", name.c_str(), perSecond / ideal);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    std::vector<int> rates;
    for (int i = 2; i < argc; ++i) {
        rates.push_back(std::atoi(argv[i]));
    }
    if (rates.empty()) {
        rates = {24, 64, 128};
    }
    for (int rate : rates) {
        Measure(rate, seconds);
    }
    return 0;
}
