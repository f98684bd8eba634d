// Instructions per channel operation, counted by callgrind: run as
//   valgrind --tool=callgrind --instr-atstart=no vt_bench_channel_instructions OP COUNT
// Only the COUNT operations themselves are instrumented (not start-up, not the warm-up);
// the instruction total of the run divided by COUNT is the cost of one operation.
// OP: queue, batch8, writeread, run1, run8, run64, run10000 (a run counts per command).
#include <valgrind/callgrind.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/ChannelOps.h"
#include "bench/NullBridge.h"

namespace {

template <typename Op>
void Measure(TSpiChannel& channel, std::uint32_t count, Op op) {
    for (std::uint32_t i = 0; i < 64; ++i) {
        op(channel, i);  // warm-up: caches and lazy binding are not the channel's cost
    }
    CALLGRIND_START_INSTRUMENTATION;
    for (std::uint32_t i = 0; i < count; ++i) {
        op(channel, i);
    }
    CALLGRIND_STOP_INSTRUMENTATION;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OP COUNT\n", argv[0]);
        return 2;
    }
    const char* op = argv[1];
    const auto count = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
    bench::NullBridge bridge;
    std::atomic<bool> connected{true};
    TSpiChannel channel(bridge, connected);
    std::uint32_t run = 0;
    if (std::strcmp(op, "queue") == 0) {
        Measure(channel, count, [](TSpiChannel& c, std::uint32_t i) { bench::QueueOne(c, i); });
    } else if (std::strcmp(op, "batch8") == 0) {
        Measure(channel, count,
                [](TSpiChannel& c, std::uint32_t i) { bench::EightCommandBatch(c, i * 8); });
    } else if (std::strcmp(op, "writeread") == 0) {
        Measure(channel, count, [](TSpiChannel& c, std::uint32_t i) { bench::WriteReadOne(c, i); });
    } else if (std::sscanf(op, "run%u", &run) == 1 && run > 0 && count % run == 0) {
        // COUNT commands in runs of `run`.
        Measure(channel, count / run,
                [run](TSpiChannel& c, std::uint32_t i) { bench::QueuedRun(c, run, i * run); });
    } else {
        std::fprintf(stderr, "unknown operation '%s' (or COUNT not a multiple of the run)\n", op);
        return 2;
    }
    std::printf("%s %u\n", op, count);
    return 0;
}
