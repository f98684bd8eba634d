// The SPI channel's own cost, over a bridge library that does nothing: time per operation
// and heap allocations per operation (which must stay 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>

#include "bench/AllocationCounter.h"
#include "bench/ChannelOps.h"
#include "bench/NullBridge.h"
#include "bus/Unit1.h"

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

}  // namespace

BENCHMARK(BM_Queue);
BENCHMARK(BM_EightCommandBatch);
BENCHMARK(BM_WriteRead);
BENCHMARK(BM_QueuedRun)->Arg(1)->Arg(8)->Arg(64)->Arg(10000);

BENCHMARK_MAIN();
