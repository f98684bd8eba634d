// Register writes per second of a script on the virtual board in real time, against the
// rate at which the counting demonstration's transfers go on the same bridge: a script of
// 10,000 `write` lines, parsed whole and run by the script runner on the session, beside
// the running connection monitor, as --script runs it. The counting demonstration on three
// digits sends one transfer a value (three commands; at 64 kbit/s its wire, like a write's,
// is shorter than a USB frame) and sleeps 10 ms after each; its transfers' own rate is one per
// (time per value - that sleep, as a thread beside it measured the same sleep meanwhile). Both are
// bound by the bridge: two USB frames a transfer.
//   vt_bench_script_rate [WRITES] [DEMO_SECONDS]     default: 10000 and 5
// Prints one figure a line: NAME VALUE.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "mcp2210/Mcp2210Library.h"
#include "script/ScriptParser.h"
#include "script/ScriptRunner.h"
#include "session/Session.h"
#include "virtualboard/VirtualBoard.h"

namespace {

constexpr std::int64_t StepSleepUs = 10000;

// The demonstration's sleep, slept beside it and timed.
class StepSleepProbe {
  public:
    StepSleepProbe() : thread_([this] { Run(); }) {}
    ~StepSleepProbe() {
        stop_.store(true);
        thread_.join();
    }
    double MeanUs() const { return count_ > 0 ? totalUs_ / count_ : 0; }

  private:
    void Run() {
        while (!stop_.load()) {
            const auto start = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::microseconds(StepSleepUs));
            totalUs_ +=
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count();
            ++count_;
        }
    }
    std::atomic<bool> stop_{false};
    double totalUs_ = 0;
    int count_ = 0;
    std::thread thread_;
};

std::string WriteScript(int writes) {
    std::string text;
    for (int i = 0; i < writes; ++i) {
        text += "write 1 0x1b " + std::to_string(i % 10) + "\n";
    }
    return text;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int writes = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int demoSeconds = argc > 2 ? std::atoi(argv[2]) : 5;

    virtualboard::VirtualBoard board(virtualboard::Pacing::RealTime);
    mcp2210::Mcp2210Library driver(board.HidBus(), board.Wiring());
    Session session(driver, board.Wiring());
    script::ScriptConnection connection;
    session.StartMonitor(connection);
    script::ScriptWaiter waiter;
    const script::ScriptOutput output(false, [](const std::string&) {});
    script::ScriptRunner runner({session, connection, nullptr, nullptr, &board, {}}, waiter,
                                output);
    if (!runner.Connect()) {
        std::fprintf(stderr, "the virtual board did not connect\n");
        return 1;
    }
    const script::ScriptParser parser(true);

    // The counting demonstration, one digit, through the same runner.
    const auto demo =
        parser.ParseAll("demo 1 decimal-count width 3 for " + std::to_string(demoSeconds) + "s\n");
    std::uint64_t before = board.WireLog().Changes();
    auto start = std::chrono::steady_clock::now();
    double sleepUs = 0;
    {
        StepSleepProbe probe;
        runner.Run(demo.commands.at(0));
        sleepUs = probe.MeanUs();
    }
    const double demoSeconds_ = Seconds(start);
    const double values = static_cast<double>(board.WireLog().Changes() - before);
    const double demoTransferUs = demoSeconds_ * 1e6 / values - sleepUs;

    start = std::chrono::steady_clock::now();
    const script::ScriptParser::Script script = parser.ParseAll(WriteScript(writes));
    const double parseSeconds = Seconds(start);
    before = board.WireLog().Changes();
    start = std::chrono::steady_clock::now();
    for (const script::ScriptCommand& command : script.commands) {
        if (!runner.Run(command)) {
            std::fprintf(stderr, "line %d failed\n", command.line);
            return 1;
        }
    }
    const double writeSeconds = Seconds(start);
    const double sent = static_cast<double>(board.WireLog().Changes() - before);
    runner.Finish();

    const double writesPerSecond = sent / writeSeconds;
    const double demoPerSecond = 1e6 / demoTransferUs;
    std::printf("script.parse_ms %.1f\n", parseSeconds * 1000);
    std::printf("script.writes %.0f\n", sent);
    std::printf("script.writes_per_second %.1f\n", writesPerSecond);
    std::printf("demo.values %.0f\n", values);
    std::printf("demo.step_sleep_us %.0f\n", sleepUs);
    std::printf("demo.transfers_per_second %.1f\n", demoPerSecond);
    std::printf("script.of_demo_rate %.4f\n", writesPerSecond / demoPerSecond);
    return 0;
}
