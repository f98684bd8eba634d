// The SPI channel's own cost, over a bridge library that does nothing: time per operation
// and heap allocations per operation (which must stay 0); and the cost the SPI log adds to a
// batch, whatever its file does.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "bench/AllocationCounter.h"
#include "bench/ChannelOps.h"
#include "bench/NullBridge.h"
#include "bus/LoggingBridge.h"
#include "bus/Unit1.h"
#include "spilog/SpiLog.h"
#include "spilog/SpiLogTarget.h"

namespace {

struct ConnectedChannel {
    bench::NullBridge bridge;
    std::atomic<bool> connected{true};
    TSpiChannel channel{bridge, connected};
};

// Per-operation counters: `ops` operations were made in each iteration.
void Report(benchmark::State& state, std::uint64_t allocationsBefore, double ops) {
    const double made = static_cast<double>(state.iterations()) * ops;
    state.counters["allocs_per_op"] =
        static_cast<double>(bench::HeapAllocations() - allocationsBefore) / made;
    state.counters["ns_per_op"] = benchmark::Counter(
        ops, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Queue(benchmark::State& state) {
    ConnectedChannel c;
    std::uint32_t i = 0;
    const std::uint64_t before = bench::HeapAllocations();
    for (auto _ : state) {
        bench::QueueOne(c.channel, i++);
    }
    Report(state, before, 1);
}

void BM_EightCommandBatch(benchmark::State& state) {
    ConnectedChannel c;
    std::uint32_t i = 0;
    const std::uint64_t before = bench::HeapAllocations();
    for (auto _ : state) {
        bench::EightCommandBatch(c.channel, i);
        i += 8;
    }
    Report(state, before, 1);
}

void BM_WriteRead(benchmark::State& state) {
    ConnectedChannel c;
    std::uint32_t i = 0;
    const std::uint64_t before = bench::HeapAllocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::WriteReadOne(c.channel, i++));
    }
    Report(state, before, 1);
}

// Cost per command of a run of `count` queued commands: it must not grow with the run.
void BM_QueuedRun(benchmark::State& state) {
    ConnectedChannel c;
    const auto count = static_cast<std::uint32_t>(state.range(0));
    std::uint32_t i = 0;
    const std::uint64_t before = bench::HeapAllocations();
    for (auto _ : state) {
        bench::QueuedRun(c.channel, count, i);
        i += count;
    }
    Report(state, before, count);
}

// A file that takes 10 ms for every write: a slow disk, a reader that reads slowly.
class SlowFile final : public SpiLogTarget {
  public:
    Outcome Write(std::string_view text, std::chrono::milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return {Status::Written, text.size(), {}};
    }
};

// An 8-command batch through the SPI log: range 0 keeps it in memory only, 1 also writes it
// to /dev/null, 2 to a slow file. The batch must cost the same whatever the file does.
void BM_LoggedBatch(benchmark::State& state) {
    bench::NullBridge bridge;
    SpiLog log;
    LoggingBridge logging{bridge, log};
    std::atomic<bool> connected{true};
    TSpiChannel channel{logging, connected};
    if (state.range(0) == 1) {
        log.OpenFile("/dev/null", nullptr);
    } else if (state.range(0) == 2) {
        log.OpenTarget(std::make_unique<SlowFile>(), "a slow file");
    }
    std::uint32_t i = 0;
    const std::uint64_t before = bench::HeapAllocations();
    for (auto _ : state) {
        bench::EightCommandBatch(channel, i);
        i += 8;
    }
    Report(state, before, 1);
    log.CloseFile();
}

}  // namespace

BENCHMARK(BM_Queue);
BENCHMARK(BM_EightCommandBatch);
BENCHMARK(BM_WriteRead);
BENCHMARK(BM_QueuedRun)->Arg(1)->Arg(8)->Arg(64)->Arg(10000);
BENCHMARK(BM_LoggedBatch)->Arg(0)->Arg(1)->Arg(2);

BENCHMARK_MAIN();
