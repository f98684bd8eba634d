// Scenario: unplug and plug in through the gadget's UDC, as the host sees a cable. In the
// middle of a transfer, replugged after the old handle was closed (the same node comes back
// as a new device in sysfs); then between polls, replugged while the old handle is still
// open (a new hidrawN).
// The driver notices the loss, sends nothing on the lost handle, and the connection comes
// back within a second of the replug, opened and configured before any transfer.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "chip/ChipTables.h"
#include "tests/usb-vm/GadgetRig.h"

namespace usbvm {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds ReconnectWithin{1000};
constexpr milliseconds Notice{1000};

// The driver's status poll (what the connection monitor asks) fails within Notice of the
// unplug, and the lost handle sends nothing: a transfer on it fails without a request.
void ExpectLost(GadgetRig& rig, BridgeLibrary::Handle lost, const char* when, Outcome& outcome) {
    std::uint8_t release = 0;
    std::uint8_t owner = 0;
    std::uint8_t ready = 0;
    const double ms = WaitMs(
        [&] { return rig.driver.ReadSpiStatus(lost, &release, &owner, &ready) != 0; }, Notice);
    if (ms < 0) {
        outcome.Fail(std::string("unplugged ") + when + ": the status poll still succeeds after " +
                     Ms(Notice.count()));
        return;
    }
    const std::uint64_t requests = rig.server.Requests();
    std::uint8_t tx[2] = {chip::DecodeRegister, 0x01};
    std::uint8_t rx[2] = {};
    std::uint32_t rate = GadgetRig::BitRate;
    std::uint32_t count = 2;
    if (rig.driver.Transfer(lost, tx, rx, &rate, &count, 1) == 0) {
        outcome.Fail(std::string("unplugged ") + when +
                     ": a transfer on the lost handle succeeded");
    }
    if (rig.server.Requests() != requests) {
        outcome.Fail(std::string("unplugged ") + when + ": the lost handle still sent requests");
    }
}

// Reconnects after a plug-in made at `pluggedAt`; the time since then, or -1 with the
// failure told.
double Reconnect(GadgetRig& rig, std::chrono::steady_clock::time_point pluggedAt, const char* when,
                 Outcome& outcome) {
    const auto left = ReconnectWithin - std::chrono::duration_cast<milliseconds>(
                                            std::chrono::steady_clock::now() - pluggedAt);
    if (!rig.Connect(outcome, std::max(left, milliseconds(0)))) {
        outcome.Fail(std::string("replugged ") + when + ": no connection within " +
                     Ms(ReconnectWithin.count()) + " of the plug-in");
        return -1;
    }
    rig.channel.WriteRead(chip::DecodeRegister, 0x42, 1);
    if (!rig.channel.IsConnected() ||
        rig.board.Snapshot(1).registers[chip::DecodeRegister] != 0x42) {
        outcome.Fail(std::string("replugged ") + when + ": a transfer after reconnecting failed");
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pluggedAt)
        .count();
}

// Unplugged and plugged in again before the driver asked anything: its handle is still open
// and holds the old node, so the bridge comes back at another one.
void BetweenPollsStillOpen(GadgetRig& rig, Outcome& outcome) {
    const std::string node = GadgetRig::NodeOf(0);
    const BridgeLibrary::Handle handle = rig.channel.CurrentHandle();
    rig.Unplug(outcome);
    const auto pluggedAt = std::chrono::steady_clock::now();
    rig.PlugIn(outcome);
    if (WaitMs([] { return !GadgetRig::NodeOf(0).empty(); }, ReconnectWithin) < 0) {
        outcome.Fail("replugged between polls: the bridge was not enumerated again");
        return;
    }
    ExpectLost(rig, handle, "and replugged between polls", outcome);
    const double ms = Reconnect(rig, pluggedAt, "while the old handle was open", outcome);
    if (ms < 0) {
        return;
    }
    const std::string nowNode = GadgetRig::NodeOf(0);
    if (nowNode == node) {
        outcome.Fail("replugged while open: the bridge came back at the held node " + node);
    }
    outcome.Note("replugged between polls, old handle open: back in " + Ms(ms) + " at " + nowNode);
}

// Unplugged while transfers run back to back: the driver lets the device go at once, so the
// bridge comes back at the same node, as a new device in sysfs.
void MidTransferAfterClose(GadgetRig& rig, Outcome& outcome) {
    const std::string node = GadgetRig::NodeOf(0);
    const std::string device = GadgetRig::SysfsDeviceOf(node);
    const BridgeLibrary::Handle handle = rig.channel.CurrentHandle();
    // The channel is not shared: this thread transfers, the main thread only unplugs.
    std::atomic<int> done{0};
    std::thread transfers([&] {
        for (int i = 0; i < 100000 && rig.channel.IsConnected(); ++i) {
            rig.channel.WriteRead(chip::DecodeRegister, static_cast<std::uint8_t>(i % 10), 1);
            done.store(i + 1);
        }
    });
    WaitMs([&] { return done.load() >= 50; }, milliseconds(5000));
    rig.Unplug(outcome);
    if (WaitMs([&] { return !rig.channel.IsConnected(); }, Notice) < 0) {
        outcome.Fail("unplugged mid-transfer: transfers went on succeeding");
        rig.connected.store(false);  // ends the loop
    }
    transfers.join();
    ExpectLost(rig, handle, "mid-transfer", outcome);
    const auto pluggedAt = std::chrono::steady_clock::now();
    rig.PlugIn(outcome);
    const double ms = Reconnect(rig, pluggedAt, "after the old handle was closed", outcome);
    if (ms < 0) {
        return;
    }
    const std::string nowNode = GadgetRig::NodeOf(0);
    const std::string nowDevice = GadgetRig::SysfsDeviceOf(nowNode);
    if (nowNode != node || nowDevice == device) {
        outcome.Fail("replugged after closing: " + nowNode + " (" + nowDevice + "), expected " +
                     node + " as a new device (was " + device + ")");
    }
    outcome.Note("unplugged after " + std::to_string(done.load()) + " transfers: back in " +
                 Ms(ms) + " at " + nowNode + " as " + nowDevice.substr(nowDevice.rfind('/') + 1));
}

void ConfiguredBeforeTransfers(GadgetRig& rig, Outcome& outcome) {
    const auto periods = rig.server.Periods();
    for (std::size_t p = 0; p < periods.size(); ++p) {
        bool configured = false;
        for (std::uint8_t command : periods[p].commands) {
            configured = configured || command == 0x40;
            if (command == 0x42 && !configured) {
                outcome.Fail("plug-in " + std::to_string(p + 1) +
                             ": a transfer came before the SPI settings");
                return;
            }
        }
    }
}

}  // namespace

int ReplugScenario(const GadgetPaths& paths) {
    Outcome outcome;
    GadgetRig rig(paths);
    if (rig.Connect(outcome, milliseconds(5000))) {
        MidTransferAfterClose(rig, outcome);
    }
    if (!outcome.Failed()) {
        BetweenPollsStillOpen(rig, outcome);
    }
    if (!outcome.Failed()) {
        ConfiguredBeforeTransfers(rig, outcome);
    }
    return outcome.Report();
}

}  // namespace usbvm
