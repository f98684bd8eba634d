// USB report exchanges per transfer on the virtual board, counted by the simulated bridge,
// on virtual time (the board accounts its frames and wire time instead of sleeping, so the
// counts are the same on any machine). Prints one figure a line: NAME VALUE.
//
// A transfer needs at least one exchange to start it and one to collect what came back;
// while the wire still clocks the bridge answers busy (0xF8), and those answers are waits
// the wire itself needs. "beyond" is what a transfer costs on top of those waits.
#include <cstdint>
#include <cstdio>

#include "bench/BoardRig.h"
#include "chip/ChipTables.h"
#include "platform/VirtualClock.h"
#include "virtualboard/SimulatedBridge.h"

namespace {

constexpr std::uint8_t GetPinValues = 0x31;
constexpr double FrameUs = 1000.0;

using virtualboard::BridgeCounters;

struct Window {
    std::uint64_t exchanges = 0;
    std::uint64_t busy = 0;
    std::uint64_t transfers = 0;
    std::uint64_t pinReads = 0;
    std::uint64_t settingsWrites = 0;
    std::int64_t clockingUs = 0;
};

Window Since(const BridgeCounters& before, const BridgeCounters& after) {
    Window w;
    w.exchanges = after.exchanges - before.exchanges;
    w.busy = after.busyAnswers - before.busyAnswers;
    w.transfers = after.transfers - before.transfers;
    w.pinReads = after.perCommand[GetPinValues] - before.perCommand[GetPinValues];
    w.settingsWrites = after.perCommand[0x40] - before.perCommand[0x40];
    w.clockingUs = after.clockingUs - before.clockingUs;
    return w;
}

void Print(const char* name, double value) {
    std::printf("%s %.3f\n", name, value);
}

// Exchanges per transfer, those beyond the wire's waits, and the wire's own minimum (the
// starting exchange, then one a frame until the wire is done and the data is collected).
void PrintTransfers(const char* what, const Window& w, std::uint64_t operations) {
    const double ops = static_cast<double>(operations);
    const double transferExchanges = static_cast<double>(w.exchanges - w.pinReads);
    const double beyond = (transferExchanges - static_cast<double>(w.busy)) / ops;
    const double wireUs = static_cast<double>(w.clockingUs) / static_cast<double>(w.transfers);
    const double wireMinimum =
        1.0 + static_cast<double>(static_cast<std::int64_t>((wireUs + FrameUs - 1.0) / FrameUs));
    char name[96];
    std::snprintf(name, sizeof name, "%s.exchanges", what);
    Print(name, transferExchanges / ops);
    std::snprintf(name, sizeof name, "%s.wire_minimum", what);
    Print(name, wireMinimum);
    std::snprintf(name, sizeof name, "%s.beyond_waits", what);
    Print(name, beyond);
    std::snprintf(name, sizeof name, "%s.settings_writes", what);
    Print(name, static_cast<double>(w.settingsWrites) / ops);
    std::snprintf(name, sizeof name, "%s.transfers", what);
    Print(name, ops);
}

void CountChannelCalls() {
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    bench::BoardRig rig(false);
    if (!rig.ConnectByPolling()) {
        std::fprintf(stderr, "the virtual board did not connect\n");
        return;
    }
    constexpr int Operations = 400;
    auto& bridge = rig.board.Bridge();

    BridgeCounters before = bridge.Counters();
    for (int i = 0; i < Operations; ++i) {
        TCriticalSection::Guard hold(rig.lock);
        rig.channel.WriteRead(chip::DecodeRegister, static_cast<std::uint8_t>(i % 10), 1);
    }
    PrintTransfers("writeread", Since(before, bridge.Counters()), Operations);

    before = bridge.Counters();
    for (int i = 0; i < Operations; ++i) {
        TCriticalSection::Guard hold(rig.lock);
        for (std::uint8_t p = 0; p < 8; ++p) {
            rig.channel.Queue(chip::DecodeRegister, static_cast<std::uint8_t>(p * 16 + i % 10), 1);
        }
    }
    PrintTransfers("batch8", Since(before, bridge.Counters()), Operations);

    // Each press and each release toggles the key line; the next poll reads the key word.
    before = bridge.Counters();
    for (int i = 0; i < Operations; ++i) {
        rig.board.SetKey(1, 5, i % 2 == 0);
        rig.monitor->Poll();
    }
    const Window keys = Since(before, bridge.Counters());
    PrintTransfers("keyread", keys, keys.transfers);

    before = bridge.Counters();
    for (int i = 0; i < Operations; ++i) {
        rig.monitor->Poll();
    }
    const Window idle = Since(before, bridge.Counters());
    Print("idlepoll.pin_reads", static_cast<double>(idle.pinReads) / Operations);
    Print("idlepoll.beyond_pin_read",
          static_cast<double>(idle.exchanges - idle.pinReads) / Operations);
}

// A counting demonstration for `seconds` of virtual time beside the running monitor.
void CountDemo(const char* what, std::int32_t demo, std::int32_t width, int seconds) {
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    bench::BoardRig rig(true);
    {
        platform::ScopedParticipant holdTime(clock);
        for (int ms = 0; ms < 1000 && !rig.connected.load(); ms += 10) {
            clock.SleepMs(10);
        }
        if (!rig.connected.load()) {
            std::fprintf(stderr, "the virtual board did not connect\n");
            return;
        }
        auto& bridge = rig.board.Bridge();
        rig.StartRunner(1, demo, 0, width);
        clock.SleepMs(100);
        const BridgeCounters before = bridge.Counters();
        clock.SleepMs(seconds * 1000);
        const Window w = Since(before, bridge.Counters());
        PrintTransfers(what, w, w.transfers);
    }
    rig.StopRunner();
}

}  // namespace

int main() {
    CountChannelCalls();
    CountDemo("demo0", 0, 3, 5);
    CountDemo("demo1", 1, 3, 5);
    CountDemo("demo2", 2, 3, 5);
    return 0;
}
