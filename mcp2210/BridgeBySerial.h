#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hid/HidDevice.h"

namespace mcp2210 {

// The HID bus as a user who asked for one bridge by its serial number sees it: only the
// attached devices with that serial number, so the driver's first bridge is that one, at
// start and at every reconnection after an unplug, whatever else is plugged in and in
// whatever order the system counts it.
//
// A device is opened by its place on the bus underneath, and its serial number is read
// back from it once open: a bus that changed between the scan and the open is refused
// rather than giving another bridge. Used like the bus underneath (one thread at a time,
// the bus lock's holder); that bus outlives this one.
class BridgeBySerial final : public hid::HidBus {
  public:
    BridgeBySerial(hid::HidBus& bus, std::string serialNumber);

    int Count(std::uint16_t vendorId, std::uint16_t productId) override;
    // When no device has the serial number, `whyNot` says so and names those attached.
    std::unique_ptr<hid::HidDevice> Open(std::uint16_t vendorId, std::uint16_t productId, int index,
                                         std::string* whyNot) override;
    std::vector<hid::DeviceEntry> List(std::uint16_t vendorId, std::uint16_t productId) override;

    const std::string& SerialNumber() const { return serialNumber_; }

  private:
    // Where the devices with the serial number are among `all`.
    std::vector<int> Places(const std::vector<hid::DeviceEntry>& all) const;
    std::string NotAttached(std::uint16_t vendorId, std::uint16_t productId,
                            const std::vector<hid::DeviceEntry>& all) const;

    hid::HidBus& bus_;
    const std::string serialNumber_;
};

}  // namespace mcp2210
