#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "hid/HidDevice.h"
#include "virtualboard/BridgeSettings.h"

namespace virtualboard {

class SimulatedBridge;
class FaultPlan;

// An opened virtual bridge: writing a report hands the request to the simulated bridge,
// reading takes its response. It dies when the board is unplugged (reads and writes return
// -1, StillAttached is false) and stays dead after the board is plugged in again.
//
// The fault plan's lost requests are played here; the bridge faults are the simulated
// bridge's own (SimulatedBridge::SetBridgeFault).
//
// Timing: every write costs one 1 ms USB frame, a read with nothing to take costs its
// timeout, and an answer that comes late (a slow busy one) costs its delay, all as bridge time
// (SimulatedBridge::PassTime: slept in real time, accounted on a virtual clock). Like a hidapi
// handle it is used by one thread at a time; the bridge and the fault plan outlive it.
//
// Answers wait in a ring of QueuedAnswers reports, as a host's HID driver keeps a bounded
// number of input reports: a host that writes more without reading loses the oldest. No
// report costs heap work.
class VirtualHidDevice final : public hid::HidDevice {
  public:
    static constexpr std::int64_t FrameUs = 1000;
    static constexpr std::size_t QueuedAnswers = 64;

    // `strings`: what the device says of itself (its serial number tells boards apart).
    // Starts with the answer a device before it left unread, where the bridge kept one
    // (SimulatedBridge::KeepUnreadAnswer); closing hands its own oldest unread one there.
    VirtualHidDevice(SimulatedBridge& bridge, FaultPlan& faults, std::uint64_t generation,
                     hid::DeviceStrings strings);
    ~VirtualHidDevice() override;
    VirtualHidDevice(const VirtualHidDevice&) = delete;
    VirtualHidDevice& operator=(const VirtualHidDevice&) = delete;

    int WriteReport(const std::uint8_t* report) override;
    int ReadReport(std::uint8_t* report, int timeoutMs) override;
    bool StillAttached() override;
    // The bridge's own time; a wait passes it as the host waiting (SimulatedBridge::HostWait).
    std::int64_t NowUs() override;
    void WaitUs(std::int64_t us) override;
    // The virtual board's own strings, so a board check shows which board it looked at.
    hid::DeviceStrings Strings() override;

  private:
    struct Pending {
        Report response;
        std::int64_t dueInUs;  // time left before it arrives
    };
    // The bridge's answer and when it arrives; false when the bridge is gone.
    bool Answer(const Report& request, Pending& pending);

    SimulatedBridge& bridge_;
    FaultPlan& faults_;
    const std::uint64_t generation_;
    const hid::DeviceStrings strings_;
    std::array<Pending, QueuedAnswers> responses_{};
    std::size_t firstResponse_ = 0;
    std::size_t responseCount_ = 0;
};

}  // namespace virtualboard
