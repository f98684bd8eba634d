// Values per second of a counting demonstration on the virtual board in real time (USB
// frames of 1 ms and the wire's clocking slept, as the program runs it), beside the running
// connection monitor, counted on the chip's side (bench::ChipTally: a value is a change of
// the digits, however many transfers it took), against the limit: one value per 10 ms sleep
// of the demonstration plus one transfer at the bridge's limit. A transfer needs the
// exchange that starts it (one frame; the wire starts clocking with it) and the exchange
// that collects the bytes, which can start only once the wire is done.
//
// Every sleep of this machine overshoots (a 1 ms sleep takes 1.1 ms here, more under load),
// and that is not the program's cost: a thread beside the demonstration sleeps the same 10 ms
// and 1 ms meanwhile, and the limit is made of the sleeps it measured.
//   vt_bench_counting_rate [SECONDS] [RATE_KBPS...]      default: 5 s at 24, 64 and 128
//   vt_bench_counting_rate --allocations [SECONDS]       heap allocations per value of two
//        demonstrations, on the runners' threads alone (the monitor is not running)
// Prints one figure a line: NAME VALUE.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/BoardRig.h"
#include "bench/ChipTally.h"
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

// Sleeps of the demonstration's and the frames' length, timed while the demonstration runs.
class SleepProbe {
  public:
    SleepProbe() : thread_([this] { Run(); }) {}
    ~SleepProbe() {
        stop_.store(true);
        thread_.join();
    }
    double StepUs() const { return Mean(stepUs_, steps_); }
    double FrameUs() const { return Mean(frameUs_, frames_); }

  private:
    static double Mean(double total, int count) { return count > 0 ? total / count : 0; }
    static double SleepUs(std::int64_t us) {
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::microseconds(us));
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count();
    }
    void Run() {
        while (!stop_.load()) {
            stepUs_ += SleepUs(StepSleepUs);
            ++steps_;
            frameUs_ += SleepUs(::FrameUs);
            frameUs_ += SleepUs(::FrameUs);
            frames_ += 2;
        }
    }
    std::atomic<bool> stop_{false};
    double stepUs_ = 0;
    double frameUs_ = 0;
    int steps_ = 0;
    int frames_ = 0;
    std::thread thread_;  // last: starts once the totals are there
};

void Measure(int rateKbps, int seconds) {
    bench::BoardRig rig(virtualboard::Pacing::RealTime, true);
    if (!rig.WaitForConnection()) {
        std::fprintf(stderr, "the virtual board did not connect\n");
        std::exit(1);
    }
    if (rateKbps != 64) {
        rig.SetBitRate(static_cast<std::uint32_t>(rateKbps) * 1000);
    }
    bench::ChipTally tally(rig.board);
    rig.StartRunner(1, 0, 0, Width);
    Wait(std::chrono::milliseconds(300));  // past the first transfer and its settings write

    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t before = tally.Now().values;
    double stepUs = 0;
    double frameUs = 0;
    {
        SleepProbe probe;
        Wait(std::chrono::seconds(seconds));
        stepUs = probe.StepUs();
        frameUs = probe.FrameUs();
    }
    const std::uint64_t values = tally.Now().values - before;
    const double elapsedUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    rig.StopRunners();

    const auto& settings = rig.board.Bridge().CurrentSpiSettings();
    const std::int64_t wireUs = settings.ClockingUs(2 * Width, true, true);
    // Start, wait out the wire beyond the first frame (a sleep as late as a frame's), collect.
    const double lateUs = frameUs - FrameUs;
    const double limitStepUs =
        stepUs + frameUs + (wireUs > FrameUs ? static_cast<double>(wireUs - FrameUs) + lateUs : 0) +
        frameUs;
    const double perSecond = static_cast<double>(values) * 1e6 / elapsedUs;
    const double limit = 1e6 / limitStepUs;
    const double nominal =
        1e6 / static_cast<double>(StepSleepUs + std::max(FrameUs, wireUs) + FrameUs);
    const std::string name = "rate" + std::to_string(rateKbps);
    std::printf("%s.applied_bit_rate %u\n", name.c_str(), settings.bitRate);
    std::printf("%s.wire_us %lld\n", name.c_str(), static_cast<long long>(wireUs));
    std::printf("%s.step_sleep_us %.0f\n", name.c_str(), stepUs);
    std::printf("%s.frame_sleep_us %.0f\n", name.c_str(), frameUs);
    std::printf("%s.values_per_second %.2f\n", name.c_str(), perSecond);
    std::printf("%s.nominal_per_second %.2f\n", name.c_str(), nominal);
    std::printf("%s.limit_per_second %.2f\n", name.c_str(), limit);
    std::printf("%s.of_limit %.4f\n", name.c_str(), perSecond / limit);
    std::fflush(stdout);
}

// Two demonstrations with the monitor not running: what the runners' threads allocate is
// the runners' path alone (the demonstration, the channel, the driver, the virtual device,
// the simulated bridge and the board's SPI log).
void MeasureAllocations(int seconds) {
    bench::BoardRig rig(virtualboard::Pacing::RealTime, false);
    if (!rig.ConnectByPolling()) {
        std::fprintf(stderr, "the virtual board did not connect\n");
        std::exit(1);
    }
    bench::ChipTally tally(rig.board);
    rig.StartRunner(1, 0, 0, Width);
    rig.StartRunner(2, 0, 0, Width);
    Wait(std::chrono::milliseconds(500));  // the log's ring filled in part, first writes done
    const std::uint64_t before = bench::HeapAllocationsOffMainThread();
    const std::uint64_t valuesBefore = tally.Now().values;
    Wait(std::chrono::seconds(seconds));
    const std::uint64_t allocations = bench::HeapAllocationsOffMainThread() - before;
    const std::uint64_t values = tally.Now().values - valuesBefore;
    rig.StopRunners();
    std::printf("runner.values %llu\n", static_cast<unsigned long long>(values));
    std::printf("runner.allocations_per_value %.3f\n",
                values > 0 ? static_cast<double>(allocations) / static_cast<double>(values) : 0.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--allocations") {
        MeasureAllocations(argc > 2 ? std::atoi(argv[2]) : 5);
        return 0;
    }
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
