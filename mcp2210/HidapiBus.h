#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hid/HidDevice.h"
#include "mcp2210/DeviceNodeWatch.h"

namespace mcp2210 {

// Real HID devices through hidapi (its hidraw backend on Linux, the system's HID driver on
// Windows). Initialises hidapi on construction and
// shuts it down on destruction, so one instance serves the whole process and outlives every
// device it opened. When hidapi cannot start, the bus holds no device and says why.
class HidapiBus final : public hid::HidBus {
  public:
    // Where the udev rule that grants access to the bridge is kept in the source tree.
    static constexpr const char* UdevRule = "udev/60-vt441x-bridge.rules";

    // hidapi's start-up, replaceable so a failing one can be tried.
    using InitFunction = int (*)();

    explicit HidapiBus(InitFunction init = nullptr);  // null: hidapi's own
    ~HidapiBus() override;
    HidapiBus(const HidapiBus&) = delete;
    HidapiBus& operator=(const HidapiBus&) = delete;

    // A scan of the bus, skipped while no device node has come or gone since the last one
    // for the same ids (DeviceNodeWatch).
    int Count(std::uint16_t vendorId, std::uint16_t productId) override;
    // The attached bridges with their node paths and strings, from the same scan as Count.
    std::vector<hid::DeviceEntry> List(std::uint16_t vendorId, std::uint16_t productId) override;
    // On failure `whyNot` says what went wrong; when the node may not be opened by this
    // user it names the udev rule as the fix (Linux), and when another program holds the
    // device it says so (Windows).
    std::unique_ptr<hid::HidDevice> Open(std::uint16_t vendorId, std::uint16_t productId, int index,
                                         std::string* whyNot) override;
    std::unique_ptr<hid::HidDevice> OpenWithReason(std::uint16_t vendorId, std::uint16_t productId,
                                                   int index, platform::Reason* whyNot) override;
    // Why hidapi could not start, for the user; empty when it did.
    const platform::Reason& InitFailure() const { return initFailure_; }

  private:
    // The devices of the last scan, scanning anew when that may have changed.
    const std::vector<hid::DeviceEntry>& Scan(std::uint16_t vendorId, std::uint16_t productId);

    platform::Reason initFailure_;
    DeviceNodeWatch nodes_;
    bool counted_ = false;
    std::uint16_t countedVendorId_ = 0;
    std::uint16_t countedProductId_ = 0;
    std::vector<hid::DeviceEntry> scanned_;
};

}  // namespace mcp2210
