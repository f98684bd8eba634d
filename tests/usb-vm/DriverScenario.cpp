// Scenario: the driver over the kernel's HID stack. The bridge is counted and opened through
// hidapi and configured; a write reaches port 1's chip, a key read brings the key word back;
// 1,000 back-to-back transfers with no failure; pin reads follow key presses made on the
// device side. Then the driver's own cost: one WriteRead of the SPI channel against the same
// two report exchanges (and the same wait for the wire) made with bare hidapi calls. Last, the
// same board switched to the coarse bridge, whose 0x40 answer repeats the request: the driver
// reads the applied rate with 0x41, keeps it across changes of port, and the board works.
#include <hidapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "chip/ChipTables.h"
#include "hid/HidDevice.h"
#include "mcp2210/Protocol.h"
#include "mcp2210/ReportWriter.h"
#include "mcp2210/TransferLoop.h"
#include "tests/usb-vm/GadgetRig.h"

namespace usbvm {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int Transfers = 1000;
constexpr int TimedRounds = 10;
constexpr int TimedPerRound = 100;
constexpr std::uint16_t Port1KeyLine = 1u << 2;  // GP2
constexpr std::uint16_t Port2KeyLine = 1u << 4;  // GP4

// Takes a copy, so the caller's samples keep their order. An even count gives the upper of the two
// middle values: index 2 of 4. No samples give 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double Since(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Cycles the data through 0 to 9, so consecutive transfers differ and a stale register shows.
std::uint8_t Digit(int i) {
    return static_cast<std::uint8_t>(i % 10);
}

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

// Checks the write against the chip's own registers on both ports, which proves that the data
// arrived and that only port 1 was selected.
void WriteAndKeyWord(GadgetRig& rig, Outcome& outcome) {
    rig.channel.WriteRead(chip::DecodeRegister, 0x27, 1);
    if (rig.board.Snapshot(1).registers[chip::DecodeRegister] != 0x27) {
        outcome.Fail("the write of 0x27 to register 0x1b did not reach port 1's chip");
    }
    if (rig.board.Snapshot(2).registers[chip::DecodeRegister] == 0x27) {
        outcome.Fail("the write to port 1 reached port 2's chip too");
    }
    rig.board.SetKey(1, 5, true);
    // Taken while the key is still down: the word read over USB is compared with what the chip
    // holds at that moment, not with a fixed constant.
    const std::uint16_t expected = rig.board.Snapshot(1).keyWord;
    const std::uint16_t word = rig.channel.WriteRead(0xFF, 0xFF, 1);
    rig.board.SetKey(1, 5, false);
    // An expected word of 0xFFFF fails outright, because it equals the two bytes sent and a match
    // could not tell an answer from an echo.
    if (expected == 0xFFFF || word != expected) {
        outcome.Fail("key read with key 5 of port 1 down gave " + Hex(word) + ", the chip holds " +
                     Hex(expected));
    }
}

void BackToBack(GadgetRig& rig, Outcome& outcome) {
    // Only the difference of the bridge's counter is used, as earlier steps have already moved
    // transfers.
    const std::uint64_t before = rig.board.Bridge().Counters().transfers;
    const auto start = Clock::now();
    for (int i = 0; i < Transfers; ++i) {
        const auto one = Clock::now();
        rig.channel.WriteRead(chip::DecodeRegister, Digit(i), 1);
        // WriteRead returns received data, not a status, so a lost connection is what marks a
        // failed transfer. Checking after each one lets the message name the transfer and how long
        // it took to fail.
        if (!rig.channel.IsConnected()) {
            outcome.Fail("transfer " + std::to_string(i + 1) + " of " + std::to_string(Transfers) +
                         " failed after " + std::to_string(static_cast<int>(Since(one) / 1000)) +
                         " ms");
            return;
        }
    }
    const double us = Since(start);
    const std::uint64_t moved = rig.board.Bridge().Counters().transfers - before;
    if (moved != Transfers) {
        outcome.Fail("the chips saw " + std::to_string(moved) + " of " + std::to_string(Transfers) +
                     " transfers");
    }
    // The last of the 1,000 transfers has index 999, so the register must hold 9.
    if (rig.board.Snapshot(1).registers[chip::DecodeRegister] != Digit(Transfers - 1)) {
        outcome.Fail("port 1's chip does not hold the last transfer's data");
    }
    char note[96];
    std::snprintf(note, sizeof note, "%d transfers in %.0f ms (%.2f ms each)", Transfers, us / 1000,
                  us / 1000 / Transfers);
    outcome.Note(note);
}

void PinsFollowKeys(GadgetRig& rig, Outcome& outcome) {
    for (int change = 0; change < 4; ++change) {
        const std::uint32_t before = rig.channel.ReadPins();
        // The four changes are key 0 down, key 0 up, key 1 down, key 1 up. Each alters the state
        // of a key, so the port's key line has to toggle every time.
        rig.board.SetKey(1, change / 2, change % 2 == 0);
        const std::uint32_t after = rig.channel.ReadPins();
        if (!rig.channel.IsConnected()) {
            outcome.Fail("a pin read failed");
            return;
        }
        // The exclusive or leaves the bits that changed. Pins 0x14 then 0x10 give 0x04: GP2 moved
        // and GP4 did not, which passes.
        if (((before ^ after) & Port1KeyLine) == 0 || ((before ^ after) & Port2KeyLine) != 0) {
            outcome.Fail("key change " + std::to_string(change + 1) + " on port 1: pins " +
                         Hex(before) + " then " + Hex(after) + ", not only GP2 toggled");
            return;
        }
    }
    outcome.Note("pins follow keys");
}

// The two exchanges of a two-byte WriteRead, with bare hidapi calls: the data out, the wait
// for the wire, the received bytes in (asked again while the bridge answers busy). `write`
// sends the 65 bytes (hid_write, or hid_write handed to a writer thread as the driver does).
template <typename Write>
bool BareWriteRead(hid_device* device, const Write& write, std::int64_t wireUs, std::uint8_t data) {
    const std::uint8_t tx[2] = {chip::DecodeRegister, data};
    const auto start = Clock::now();
    for (int exchange = 0;; ++exchange) {
        const mcp2210::protocol::Report request =
            exchange == 0 ? mcp2210::protocol::EncodeTransferSpiData(tx, 2)
                          : mcp2210::protocol::EncodeTransferSpiData(nullptr, 0);
        std::array<unsigned char, 65> out{};
        std::copy(request.begin(), request.end(), out.begin() + 1);
        mcp2210::protocol::Report response{};
        if (write(out.data(), out.size()) != 65 ||
            hid_read_timeout(device, response.data(), response.size(), 1000) != 64) {
            return false;
        }
        if (exchange > 0 && mcp2210::protocol::DecodeTransferReply(response).engine ==
                                mcp2210::protocol::EngineFinished) {
            return true;
        }
        if (exchange == 0) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(wireUs));
        }
        if (exchange > 10) {
            return false;
        }
    }
}

// TimedPerRound bare WriteReads on the node, each timed into `times`; false when the node
// cannot be opened or an exchange fails. With `handOver`, every report is written by a
// ReportWriter's thread, as the driver writes it: the difference to the plain calls is what
// the two hand-overs a report cost.
bool TimeBareRound(const std::string& node, std::int64_t wireUs, bool handOver,
                   std::vector<double>& times, Outcome& outcome) {
    hid_device* device = hid_open_path(node.c_str());
    if (device == nullptr) {
        outcome.Fail("bare hidapi cannot open " + node);
        return false;
    }
    std::unique_ptr<mcp2210::ReportWriter> writer;
    if (handOver) {
        writer = std::make_unique<mcp2210::ReportWriter>(
            [device](const unsigned char* data, std::size_t length) {
                return hid_write(device, data, length);
            },
            [device] { hid_close(device); });
    }
    const auto write = [&](const unsigned char* data, std::size_t length) {
        return writer ? writer->Write(data, length, milliseconds(hid::WriteBoundMs))
                      : hid_write(device, data, length);
    };
    bool passed = true;
    for (int i = 0; i < TimedPerRound && passed; ++i) {
        const auto start = Clock::now();
        passed = BareWriteRead(device, write, wireUs, Digit(i));
        times.push_back(Since(start));
    }
    if (!writer) {
        hid_close(device);
    }
    if (!passed) {
        outcome.Fail(handOver ? "a bare exchange through a writer thread failed"
                              : "a bare exchange failed");
    }
    return passed;
}

// One report handed to a writer thread whose write ends at once, and its result handed back:
// the two thread wake-ups alone, without the device.
double MedianHandOverUs() {
    mcp2210::ReportWriter writer(
        [](const unsigned char*, std::size_t length) { return static_cast<int>(length); }, [] {});
    const unsigned char report[65] = {};
    std::vector<double> times;
    for (int i = 0; i < TimedRounds * TimedPerRound; ++i) {
        const auto start = Clock::now();
        writer.Write(report, sizeof report, milliseconds(hid::WriteBoundMs));
        times.push_back(Since(start));
    }
    return Median(times);
}

// Carries the bit rate and the three delays from the simulated bridge's settings type to the
// protocol's, which WireTimeUs takes.
mcp2210::protocol::SpiSettings Applied(const virtualboard::SpiSettings& s) {
    mcp2210::protocol::SpiSettings applied;
    applied.bitRate = s.bitRate;
    applied.csToDataDelay = s.csToDataDelay;
    applied.dataToCsDelay = s.dataToCsDelay;
    applied.betweenBytesDelay = s.betweenBytesDelay;
    return applied;
}

// Where each timed WriteRead of the stack went: its calls to the transport, and the rest
// (the driver's own code: channel, bus lock, settings check, reports made and read).
struct Phases {
    std::vector<double> writes, reads, presence, wireWait, rest;

    void Add(const PhaseTotals& before, const PhaseTotals& after, double totalUs) {
        writes.push_back(after.writeUs - before.writeUs);
        reads.push_back(after.readUs - before.readUs);
        presence.push_back(after.presenceUs - before.presenceUs);
        wireWait.push_back(after.wireWaitUs - before.wireWaitUs);
        rest.push_back(totalUs - writes.back() - reads.back() - presence.back() - wireWait.back());
    }
    void Print() const {
        std::printf(
            "MEASURE phases writes-us=%.0f reads-us=%.0f presence-us=%.1f wire-wait-us=%.0f "
            "rest-us=%.1f\n",
            Median(writes), Median(reads), Median(presence), Median(wireWait), Median(rest));
    }
};

// Interleaved rounds of each, so a change of the machine's load falls on both.
void MeasureOwnCost(GadgetRig& rig, Outcome& outcome) {
    const std::int64_t wireUs =
        mcp2210::WireTimeUs(Applied(rig.board.Bridge().CurrentSpiSettings()), 2);
    const std::string node = GadgetRig::NodeOf(0);
    std::vector<double> stack;
    std::vector<double> bare;
    std::vector<double> handedOver;
    for (int round = 0; round < TimedRounds; ++round) {
        for (int i = 0; i < TimedPerRound; ++i) {
            const auto start = Clock::now();
            rig.channel.WriteRead(chip::DecodeRegister, Digit(i), 1);
            stack.push_back(Since(start));
        }
        // The driver's handle closes, so only one reader takes the bridge's answers.
        rig.driver.OpenByIndex(TSpiChannel::BridgeVid, TSpiChannel::BridgePid, -1, nullptr,
                               nullptr);
        if (!TimeBareRound(node, wireUs, false, bare, outcome) ||
            !TimeBareRound(node, wireUs, true, handedOver, outcome)) {
            return;
        }
        if (!rig.Connect(outcome, milliseconds(2000))) {
            return;
        }
    }
    if (!rig.channel.IsConnected()) {
        outcome.Fail("a timed WriteRead failed");
        return;
    }
    // A round apart with the transport's calls timed, so that the clock reads of the timing
    // fall on none of the rounds above.
    Phases phases;
    rig.usb.Time(true);
    for (int i = 0; i < TimedPerRound; ++i) {
        const PhaseTotals before = rig.usb.Totals();
        const auto start = Clock::now();
        rig.channel.WriteRead(chip::DecodeRegister, Digit(i), 1);
        phases.Add(before, rig.usb.Totals(), Since(start));
    }
    rig.usb.Time(false);
    // The presence check the driver makes at each status poll: one readlink in sysfs.
    std::vector<double> presence;
    for (int i = 0; i < TimedPerRound; ++i) {
        const auto start = Clock::now();
        GadgetRig::SysfsDeviceOf(node);
        presence.push_back(Since(start));
    }
    const double ratio = Median(stack) / Median(bare);
    // The stack against the same pair with its writes handed over as the driver does: what
    // the driver adds beyond the two reports and their hand-overs.
    const double ownRatio = Median(stack) / Median(handedOver);
    std::printf(
        "MEASURE writeread-us=%.0f bare-us=%.0f wire-us=%lld presence-check-us=%.1f "
        "ratio=%.3f handed-over-us=%.0f hand-over-us=%.1f own-ratio=%.3f\n",
        Median(stack), Median(bare), static_cast<long long>(wireUs), Median(presence), ratio,
        Median(handedOver), MedianHandOverUs(), ownRatio);
    phases.Print();
    // What one read of the clock costs in the guest: the driver reads it around each of its
    // waits on the device, to count them against the call's bound.
    std::vector<double> clockReads;
    for (int i = 0; i < TimedPerRound; ++i) {
        const auto start = Clock::now();
        clockReads.push_back(Since(start));
    }
    std::printf("MEASURE clock-read-us=%.2f\n", Median(clockReads));
    char note[64];
    std::snprintf(note, sizeof note, "WriteRead / bare exchanges %.3f", ratio);
    outcome.Note(note);
}

constexpr int CoarseTransfers = 200;
constexpr std::uint32_t CoarseRate = 63829;  // 3 MHz / 47, the fastest not above 64 kbit/s

void OnTheCoarseBridge(GadgetRig& rig, Outcome& outcome) {
    rig.board.SetBridgeVariant(virtualboard::BridgeVariant::Coarse);
    if (!rig.Connect(outcome, milliseconds(5000))) {
        return;
    }
    const auto rates = [&rig] {
        return std::to_string(rig.board.Bridge().CurrentSpiSettings().bitRate) + " bit/s, " +
               std::to_string(rig.channel.CurrentBitRate()) + " bit/s told";
    };
    if (rig.board.Bridge().CurrentSpiSettings().bitRate != CoarseRate ||
        rig.channel.CurrentBitRate() != CoarseRate) {
        outcome.Fail("coarse bridge: " + rates() + ", not " + std::to_string(CoarseRate));
        return;
    }
    WriteAndKeyWord(rig, outcome);
    for (int i = 0; i < CoarseTransfers && !outcome.Failed(); ++i) {
        rig.channel.WriteRead(chip::DecodeRegister, Digit(i), 1 + i % 2);  // settings each time
        if (!rig.channel.IsConnected()) {
            outcome.Fail("coarse bridge: transfer " + std::to_string(i + 1) + " failed");
        }
    }
    if (!outcome.Failed() && (rig.board.Bridge().CurrentSpiSettings().bitRate != CoarseRate ||
                              rig.channel.CurrentBitRate() != CoarseRate)) {
        outcome.Fail("coarse bridge: after changes of port " + rates());
    }
    if (!outcome.Failed()) {
        PinsFollowKeys(rig, outcome);
        outcome.Note("coarse bridge: " + std::to_string(CoarseTransfers) +
                     " transfers alternating ports at " + std::to_string(CoarseRate) + " bit/s");
    }
}

}  // namespace

int DriverScenario(const GadgetPaths& paths) {
    Outcome outcome;
    GadgetRig rig(paths);
    if (!rig.Connect(outcome, milliseconds(5000))) {
        return outcome.Report();
    }
    const std::uint32_t applied = rig.board.Bridge().CurrentSpiSettings().bitRate;
    if (applied > GadgetRig::BitRate || applied < GadgetRig::BitRate * 99 / 100) {
        outcome.Fail("the bridge was set to " + std::to_string(applied) + " bit/s, not 64 kbit/s");
    }
    WriteAndKeyWord(rig, outcome);
    if (!outcome.Failed()) {
        BackToBack(rig, outcome);
    }
    if (!outcome.Failed()) {
        PinsFollowKeys(rig, outcome);
    }
    if (!outcome.Failed()) {
        MeasureOwnCost(rig, outcome);
    }
    if (!outcome.Failed()) {
        OnTheCoarseBridge(rig, outcome);
    }
    return outcome.Report();
}

}  // namespace usbvm
