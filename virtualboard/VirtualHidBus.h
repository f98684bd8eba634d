#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hid/HidDevice.h"

namespace virtualboard {

class SimulatedBridge;
class FaultPlan;

// The USB bus of the virtual board: one bridge, present while the board is plugged in, with
// the ids its non-volatile memory held at plug-in. Devices opened here talk in memory to
// the simulated bridge (VirtualHidDevice). Thread-safe; the bridge and the fault plan
// outlive the bus and every device opened from it.
class VirtualHidBus final : public hid::HidBus {
  public:
    VirtualHidBus(SimulatedBridge& bridge, FaultPlan& faults);

    int Count(std::uint16_t vendorId, std::uint16_t productId) override;
    std::unique_ptr<hid::HidDevice> Open(std::uint16_t vendorId, std::uint16_t productId, int index,
                                         std::string* whyNot) override;
    std::unique_ptr<hid::HidDevice> OpenWithReason(std::uint16_t vendorId, std::uint16_t productId,
                                                   int index, platform::Reason* whyNot) override;

  private:
    SimulatedBridge& bridge_;
    FaultPlan& faults_;
};

}  // namespace virtualboard
