#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hid/HidDevice.h"
#include "tests/usb-vm/PhaseTimedDevice.h"

namespace usbvm {

// A bus that opens its devices through another one and, while told to, times every call the
// driver makes on them into Totals(). Used from the one thread that drives the bridge.
class PhaseTimedBus final : public hid::HidBus {
  public:
    explicit PhaseTimedBus(hid::HidBus& inner) : inner_(inner) {}

    int Count(std::uint16_t vendorId, std::uint16_t productId) override;
    std::vector<hid::DeviceEntry> List(std::uint16_t vendorId, std::uint16_t productId) override;
    std::unique_ptr<hid::HidDevice> Open(std::uint16_t vendorId, std::uint16_t productId, int index,
                                         std::string* whyNot) override;
    std::unique_ptr<hid::HidDevice> OpenWithReason(std::uint16_t vendorId, std::uint16_t productId,
                                                   int index, platform::Reason* whyNot) override;
    const PhaseTotals& Totals() const { return totals_; }
    void Time(bool on) { totals_.timing = on; }

  private:
    std::unique_ptr<hid::HidDevice> Timed(std::unique_ptr<hid::HidDevice> device);

    hid::HidBus& inner_;
    PhaseTotals totals_;
};

}  // namespace usbvm
