// USB report exchanges per value shown on the virtual board's chips, counted by the
// simulated bridge (every exchange but the monitor's pin reads, busy answers included) and
// set against the fewest the bridge needs for the commands that made those values
// (bench::ChipTally), on virtual time (the board accounts its frames and wire time instead of
// sleeping, so the counts are the same on any machine). Prints one figure a line: NAME VALUE.
//
// Nothing of what the program sent enters the minimum: sending each command alone, asking
// the bridge while the wire still clocks, or writing the settings again all show as a ratio
// above 1.
#include <cstdint>
#include <cstdio>

#include "bench/BoardRig.h"
#include "bench/ChipTally.h"
#include "chip/ChipTables.h"
#include "tests/support/VirtualClock.h"
#include "virtualboard/SimulatedBridge.h"

namespace {

constexpr std::uint8_t GetStatus = 0x10;
constexpr std::uint8_t GetPinValues = 0x31;
constexpr std::uint8_t SetSpiSettings = 0x40;

using virtualboard::BridgeCounters;

// What the bridge and the chips counted from Start to Print.
class Count {
  public:
    explicit Count(virtualboard::VirtualBoard& board) : board_(board), tally_(board) { Start(); }

    void Start() {
        before_ = board_.Bridge().Counters();
        tallyBefore_ = tally_.Now();
    }

    // Prints the figures per value under `what`. `values`, `minimum` and `settings`: what the
    // operations a bench made need, when it knows them; otherwise the chips' tally.
    void Print(const char* what, double values = 0, double minimum = 0, double settings = 0) {
        const BridgeCounters after = board_.Bridge().Counters();
        const bench::ChipTally::Figures tally = tally_.Now();
        const auto perCommand = [&](std::uint8_t code) {
            return static_cast<double>(after.perCommand[code] - before_.perCommand[code]);
        };
        if (values == 0) {
            values = static_cast<double>(tally.values - tallyBefore_.values);
            minimum = static_cast<double>(tally.minimumExchanges - tallyBefore_.minimumExchanges);
            settings = static_cast<double>(tally.minimumSettingsWrites -
                                           tallyBefore_.minimumSettingsWrites);
        }
        const double exchanges =
            static_cast<double>(after.exchanges - before_.exchanges) - perCommand(GetPinValues);
        const struct {
            const char* figure;
            double value;
        } figures[] = {
            {"exchanges", exchanges / values},
            {"minimum", minimum / values},
            {"ratio", exchanges / minimum},
            {"busy", static_cast<double>(after.busyAnswers - before_.busyAnswers) / values},
            {"settings_writes", perCommand(SetSpiSettings) / values},
            {"settings_needed", settings / values},
            {"status_requests", perCommand(GetStatus) / values},
            {"values", values},
        };
        for (const auto& f : figures) {
            std::printf("%s.%s %.3f\n", what, f.figure, f.value);
        }
    }

  private:
    virtualboard::VirtualBoard& board_;
    bench::ChipTally tally_;
    BridgeCounters before_;
    bench::ChipTally::Figures tallyBefore_;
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
        SpiBus::Hold(rig.session.Bus())
            ->WriteRead(chip::DecodeRegister, static_cast<std::uint8_t>(i % 10), 1);
    }
    // The bench knows what it sent: one transaction an operation, of one framing.
    const double minimum = 2.0 * Operations + 1;
    count.Print("writeread", Operations, minimum, 1);

    count.Start();
    for (int i = 0; i < Operations; ++i) {
        SpiBus::Hold hold(rig.session.Bus());
        for (std::uint8_t p = 0; p < 8; ++p) {
            hold->Queue(chip::DecodeRegister, static_cast<std::uint8_t>(p * 16 + i % 10), 1);
        }
    }
    count.Print("batch8", Operations, minimum, 1);

    // Each press and each release toggles the key line; the next poll reads the key word:
    // one transaction of the same framing each time.
    count.Start();
    for (int i = 0; i < Operations; ++i) {
        rig.board.SetKey(1, 5, i % 2 == 0);
        rig.session.Monitor()->Poll();
    }
    count.Print("keyread", Operations, minimum, 1);

    const BridgeCounters before = rig.board.Bridge().Counters();
    for (int i = 0; i < Operations; ++i) {
        rig.session.Monitor()->Poll();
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
        for (int ms = 0; ms < 1000 && !rig.session.Bus().IsConnected(); ms += 10) {
            clock.SleepMs(10);
        }
        if (!rig.session.Bus().IsConnected()) {
            std::fprintf(stderr, "the virtual board did not connect\n");
            return;
        }
        rig.StartRunner(1, demo, 0, width);
        if (bothPorts) {
            rig.StartRunner(2, demo, 0, width);
        }
        clock.SleepMs(300);  // past the first settings write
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
