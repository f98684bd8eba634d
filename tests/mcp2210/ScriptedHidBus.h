#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hid/HidDevice.h"
#include "tests/mcp2210/ScriptedBridge.h"

// A HID bus holding scripted bridges (owned by the test). Counts the attached ones, opens
// them as HID devices that act on the bridge, and can be told to refuse opens.
class ScriptedHidBus final : public hid::HidBus {
  public:
    explicit ScriptedHidBus(std::vector<ScriptedBridge*> bridges) : bridges_(std::move(bridges)) {}

    int Count(std::uint16_t vendorId, std::uint16_t productId) override;
    std::unique_ptr<hid::HidDevice> Open(std::uint16_t vendorId, std::uint16_t productId, int index,
                                         std::string* whyNot) override;

    // When not empty, every open fails with this reason.
    std::string refuseWith;
    int scans = 0;  // Count calls: full scans of the bus
    std::uint16_t vendorId = 0x04D8;
    std::uint16_t productId = 0x00DE;

  private:
    std::vector<ScriptedBridge*> Attached() const;
    std::vector<ScriptedBridge*> bridges_;
};
