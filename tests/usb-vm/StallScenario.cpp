// Scenario: a bridge that stops taking output reports. The device side leaves the gadget's
// OUT endpoint unread; once the few requests the gadget queues are taken, the host's
// interrupt-OUT transfer waits on a NAKed endpoint, and hidraw's write() with it, until the
// kernel's own USB timeout. First measured with bare hidapi writes (how long one write waits);
// then every call of the driver must still end within about its second and fail, and the
// calls succeed again once the device reads again.
#include <hidapi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "chip/ChipTables.h"
#include "mcp2210/Protocol.h"
#include "tests/usb-vm/GadgetRig.h"

namespace usbvm {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// More calls than the gadget has queued requests, so that several writes meet the full
// endpoint.
constexpr int StalledCalls = 12;
constexpr int BareWrites = 8;
// A call's bound is about a second; the rest is room for emulation.
constexpr double CallLimitMs = 1500;
// A write that waits this long is one that waits on the endpoint.
constexpr double WaitingWriteMs = 1000;
// The kernel ends a waiting write within its USB timeout; then the next call goes through.
constexpr milliseconds RecoverWithin{8000};

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Bare hid_write calls of a status request while nothing reads: the longest one, the share
// that failed, and the first write that waited.
void MeasureBareWrites(GadgetRig& rig, Outcome& outcome) {
    const std::string node = GadgetRig::NodeOf(0);
    // The driver's handle closes, so that only the bare one writes.
    rig.driver.OpenByIndex(TSpiChannel::BridgeVid, TSpiChannel::BridgePid, -1, nullptr, nullptr);
    hid_device* device = hid_open_path(node.c_str());
    if (device == nullptr) {
        outcome.Fail("bare hidapi cannot open " + node);
        return;
    }
    rig.server.StopReading();
    const mcp2210::protocol::Report request = mcp2210::protocol::EncodeGetChipStatus();
    std::array<unsigned char, 65> out{};
    std::copy(request.begin(), request.end(), out.begin() + 1);
    double longest = 0;
    int quick = 0;
    int result = 0;
    for (int i = 0; i < BareWrites; ++i) {
        const auto start = Clock::now();
        result = hid_write(device, out.data(), out.size());
        const double ms = MsSince(start);
        longest = std::max(longest, ms);
        if (ms >= WaitingWriteMs) {
            break;
        }
        ++quick;
    }
    rig.server.ResumeReading();
    hid_close(device);
    std::printf("MEASURE stalled-hid-write-ms=%.0f writes-before-waiting=%d result=%d\n", longest,
                quick, result);
    outcome.Note("a bare write waited " + Ms(longest) + " after " + std::to_string(quick) +
                 " quick ones");
}

// A pin read (a round trip of its own) or a two-byte transfer, as the program makes them.
std::int32_t DriverCall(GadgetRig& rig, BridgeLibrary::Handle handle, int i) {
    if (i % 2 == 0) {
        std::uint32_t pins = 0;
        return rig.driver.ReadPinValues(handle, &pins);
    }
    std::uint8_t tx[2] = {chip::DecodeRegister, static_cast<std::uint8_t>(i % 10)};
    std::uint8_t rx[2] = {};
    std::uint32_t rate = GadgetRig::BitRate;
    std::uint32_t count = 2;
    return rig.driver.Transfer(handle, tx, rx, &rate, &count, 1);
}

void DriverCallsStayBounded(GadgetRig& rig, Outcome& outcome) {
    const BridgeLibrary::Handle handle = rig.channel.CurrentHandle();
    rig.server.StopReading();
    double longest = 0;
    for (int i = 0; i < StalledCalls; ++i) {
        const auto start = Clock::now();
        const std::int32_t result = DriverCall(rig, handle, i);
        longest = std::max(longest, MsSince(start));
        if (result == 0) {
            outcome.Fail("driver call " + std::to_string(i + 1) +
                         " succeeded while the bridge took no reports");
        }
    }
    const auto resumed = Clock::now();
    rig.server.ResumeReading();
    if (longest > CallLimitMs) {
        outcome.Fail("a driver call took " + Ms(longest) +
                     " while the bridge took no reports; a call's bound is about 1 s");
    }
    int i = 0;
    const double back = WaitMs([&] { return DriverCall(rig, handle, i++) == 0; }, RecoverWithin);
    if (back < 0) {
        outcome.Fail("no driver call succeeded within " + Ms(RecoverWithin.count()) +
                     " of the bridge reading again");
        return;
    }
    std::printf("MEASURE stalled-call-longest-ms=%.0f back-after-ms=%.0f\n", longest,
                MsSince(resumed));
    outcome.Note(std::to_string(StalledCalls) +
                 " pin reads and transfers failed while it took none, the longest in " +
                 Ms(longest) + "; back " + Ms(MsSince(resumed)) + " after it read again");
}

}  // namespace

int StallScenario(const GadgetPaths& paths) {
    Outcome outcome;
    GadgetRig rig(paths);
    if (!rig.Connect(outcome, milliseconds(5000))) {
        return outcome.Report();
    }
    MeasureBareWrites(rig, outcome);
    // The bare writes that waited have ended by now (each within the kernel's timeout).
    if (!outcome.Failed() && rig.Connect(outcome, RecoverWithin)) {
        DriverCallsStayBounded(rig, outcome);
    }
    return outcome.Report();
}

}  // namespace usbvm
