/*
 * Passes counting and listing straight to the wrapped bus, while both ways of opening send their
 * result through Timed, so that a device reports into this bus's totals_.
 */
#include "tests/usb-vm/PhaseTimedBus.h"

#include <utility>

namespace usbvm {

int PhaseTimedBus::Count(std::uint16_t vendorId, std::uint16_t productId) {
    return inner_.Count(vendorId, productId);
}

std::vector<hid::DeviceEntry> PhaseTimedBus::List(std::uint16_t vendorId, std::uint16_t productId) {
    return inner_.List(vendorId, productId);
}

std::unique_ptr<hid::HidDevice> PhaseTimedBus::Open(std::uint16_t vendorId, std::uint16_t productId,
                                                    int index, std::string* whyNot) {
    return Timed(inner_.Open(vendorId, productId, index, whyNot));
}

std::unique_ptr<hid::HidDevice> PhaseTimedBus::OpenWithReason(std::uint16_t vendorId,
                                                              std::uint16_t productId, int index,
                                                              platform::Reason* whyNot) {
    return Timed(inner_.OpenWithReason(vendorId, productId, index, whyNot));
}

// The wrapper takes ownership of the device but holds only a reference to totals_, so the bus must
// outlive the devices it opened; a later Time() call also reaches devices already open.
std::unique_ptr<hid::HidDevice> PhaseTimedBus::Timed(std::unique_ptr<hid::HidDevice> device) {
    // A failed open must stay null: wrapped, it would look like an opened device.
    if (device == nullptr) {
        return nullptr;
    }
    return std::make_unique<PhaseTimedDevice>(std::move(device), totals_);
}

}  // namespace usbvm
