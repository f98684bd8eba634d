// USB report exchanges per transfer on the virtual board, counted by the simulated bridge,
// on virtual time (the board accounts its frames and wire time instead of sleeping, so the
// counts are the same on any machine). Prints one figure a line: NAME VALUE.
//
// A transfer needs at least one exchange to start it and one to collect what came back, and
// a settings write before it when its chip select or its length differs from the transfer
// before (the bridge frames a transfer by its settings). While the wire still clocks, the
// bridge answers busy (0xF8); those answers are waits the wire itself needs. "beyond" is
// what a transfer costs on top of them; "minimum" is 2 plus the settings writes needed.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/BoardRig.h"
#include "chip/ChipTables.h"
#include "tests/support/VirtualClock.h"
#include "virtualboard/SimulatedBridge.h"

namespace {

constexpr std::uint8_t GetStatus = 0x10;
constexpr std::uint8_t GetPinValues = 0x31;
constexpr std::uint8_t SetSpiSettings = 0x40;

using virtualboard::BridgeCounters;

// What the board counted from Start to Take.
class Count {
  public:
    explicit Count(virtualboard::VirtualBoard& board) : board_(board) { Start(); }

    void Start() {
        before_ = board_.Bridge().Counters();
        const auto records = board_.WireLog().Records();
        lastSequence_ = records.empty() ? 0 : records.back().sequence;
        hasPrevious_ = !records.empty();
        if (hasPrevious_) {
            previous_ = Framing{records.back().chipSelect, records.back().tx.size()};
        }
    }

    // Prints the figures per transfer under `what`.
    void Print(const char* what) {
        const BridgeCounters after = board_.Bridge().Counters();
        const auto delta = [&](std::uint64_t BridgeCounters::*field) {
            return static_cast<double>(after.*field - before_.*field);
        };
        const auto perCommand = [&](std::uint8_t code) {
            return static_cast<double>(after.perCommand[code] - before_.perCommand[code]);
        };
        const double transfers = delta(&BridgeCounters::transfers);
        const double exchanges = delta(&BridgeCounters::exchanges) - perCommand(GetPinValues);
        const double busy = delta(&BridgeCounters::busyAnswers);
        const double needed = static_cast<double>(NeededSettingsWrites());
        const double beyond = (exchanges - busy) / transfers;
        const double minimum = 2.0 + needed / transfers;
        const struct {
            const char* figure;
            double value;
        } figures[] = {
            {"exchanges", exchanges / transfers},
            {"busy", busy / transfers},
            {"beyond_waits", beyond},
            {"minimum", minimum},
            {"ratio", beyond / minimum},
            {"settings_writes", perCommand(SetSpiSettings) / transfers},
            {"settings_needed", needed / transfers},
            {"status_requests", perCommand(GetStatus) / transfers},
            {"transfers", transfers},
        };
        for (const auto& f : figures) {
            std::printf("%s.%s %.3f\n", what, f.figure, f.value);
        }
    }

  private:
    struct Framing {
        std::uint32_t chipSelect = 0;
        std::size_t length = 0;
        bool operator==(const Framing&) const = default;
    };

    // Transfers whose framing differs from the one before: each needs a settings write.
    std::uint64_t NeededSettingsWrites() {
        std::uint64_t needed = 0;
        for (const auto& r : board_.WireLog().RecordsAfter(lastSequence_)) {
            const Framing framing{r.chipSelect, r.tx.size()};
            if (!hasPrevious_ || !(framing == previous_)) {
                ++needed;
            }
            previous_ = framing;
            hasPrevious_ = true;
        }
        return needed;
    }

    virtualboard::VirtualBoard& board_;
    BridgeCounters before_;
    std::uint64_t lastSequence_ = 0;
    bool hasPrevious_ = false;
    Framing previous_;
};

void PrintFigure(const char* name, double value) {
    std::printf("%s %.3f\n", name, value);
}

void CountChannelCalls() {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock(clock);
    bench::BoardRig rig(virtualboard::Pacing::Accounted, false);
    if (!rig.ConnectByPolling()) {
        std::fprintf(stderr, "the virtual board did not connect\n");
        return;
    }
    constexpr int Operations = 400;

    Count count(rig.board);
    for (int i = 0; i < Operations; ++i) {
        SpiBus::Hold(rig.bus)->WriteRead(chip::DecodeRegister, static_cast<std::uint8_t>(i % 10),
                                         1);
    }
    count.Print("writeread");

    count.Start();
    for (int i = 0; i < Operations; ++i) {
        SpiBus::Hold hold(rig.bus);
        for (std::uint8_t p = 0; p < 8; ++p) {
            hold->Queue(chip::DecodeRegister, static_cast<std::uint8_t>(p * 16 + i % 10), 1);
        }
    }
    count.Print("batch8");

    // Each press and each release toggles the key line; the next poll reads the key word.
    count.Start();
    for (int i = 0; i < Operations; ++i) {
        rig.board.SetKey(1, 5, i % 2 == 0);
        rig.monitor->Poll();
    }
    count.Print("keyread");

    const BridgeCounters before = rig.board.Bridge().Counters();
    for (int i = 0; i < Operations; ++i) {
        rig.monitor->Poll();
    }
    const BridgeCounters after = rig.board.Bridge().Counters();
    const auto pinReads = after.perCommand[GetPinValues] - before.perCommand[GetPinValues];
    PrintFigure("idlepoll.pin_reads", static_cast<double>(pinReads) / Operations);
    PrintFigure("idlepoll.beyond_pin_read",
                static_cast<double>(after.exchanges - before.exchanges - pinReads) / Operations);
}

// A counting demonstration for `seconds` of virtual time beside the running monitor, on
// port 1 or on both ports at once.
void CountDemo(const char* what, std::int32_t demo, std::int32_t width, int seconds,
               bool bothPorts = false) {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock(clock);
    bench::BoardRig rig(virtualboard::Pacing::Accounted, true);
    {
        testsupport::ScopedParticipant holdTime(clock);
        for (int ms = 0; ms < 1000 && !rig.bus.IsConnected(); ms += 10) {
            clock.SleepMs(10);
        }
        if (!rig.bus.IsConnected()) {
            std::fprintf(stderr, "the virtual board did not connect\n");
            return;
        }
        rig.StartRunner(1, demo, 0, width);
        if (bothPorts) {
            rig.StartRunner(2, demo, 0, width);
        }
        clock.SleepMs(100);
        Count count(rig.board);
        clock.SleepMs(seconds * 1000);
        count.Print(what);
    }
    rig.StopRunners();
}

}  // namespace

int main() {
    CountChannelCalls();
    CountDemo("demo0", 0, 3, 5);
    CountDemo("demo1", 1, 3, 5);
    CountDemo("demo2", 2, 3, 5);
    CountDemo("demo0_both_ports", 0, 3, 5, true);
    return 0;
}
