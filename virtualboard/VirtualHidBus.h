#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hid/HidDevice.h"

namespace virtualboard {

class SimulatedBridge;
class FaultPlan;

// The USB bus of the virtual board: its bridge, present while the board is plugged in, with
// the ids its non-volatile memory held at plug-in. Devices opened here talk in memory to
// the simulated bridge (VirtualHidDevice). A bus may also carry the bridges of several
// boards, told apart by their serial numbers, as a host with several boards plugged in sees
// them. Thread-safe; the bridges and the fault plans outlive the bus and every device
// opened from it.
class VirtualHidBus final : public hid::HidBus {
  public:
    static constexpr const char* FirstSerialNumber = "VB0000000001";
    static constexpr const char* Manufacturer = "VT441x Tester";
    static constexpr const char* Product = "MCP2210 USB-SPI bridge (virtual board)";

    // One board's bridge on the bus.
    struct Attached {
        SimulatedBridge* bridge;
        FaultPlan* faults;
        std::string serialNumber;
    };

    VirtualHidBus(SimulatedBridge& bridge, FaultPlan& faults,
                  std::string serialNumber = FirstSerialNumber);
    // The bridges in the order the bus counts them (of those plugged in with the ids asked).
    explicit VirtualHidBus(std::vector<Attached> bridges);

    int Count(std::uint16_t vendorId, std::uint16_t productId) override;
    std::unique_ptr<hid::HidDevice> Open(std::uint16_t vendorId, std::uint16_t productId, int index,
                                         std::string* whyNot) override;
    std::unique_ptr<hid::HidDevice> OpenWithReason(std::uint16_t vendorId, std::uint16_t productId,
                                                   int index, platform::Reason* whyNot) override;
    // Each bridge's path is "virtual:" and its place among the bridges given, from 1.
    std::vector<hid::DeviceEntry> List(std::uint16_t vendorId, std::uint16_t productId) override;

  private:
    // The places in bridges_ of those attached with these ids, in order.
    std::vector<std::size_t> Present(std::uint16_t vendorId, std::uint16_t productId) const;

    const std::vector<Attached> bridges_;
};

}  // namespace virtualboard
