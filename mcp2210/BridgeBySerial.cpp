/*
 * Narrows another HID bus to the devices with one serial number, and turns an index among those
 * into a place on the bus underneath. Counting, listing and opening each take a fresh list from
 * that bus and pass it through the same match. No scan result is kept between calls, so an index
 * holds only while the bus stays as it was, and opening checks the serial number a second time on
 * the device itself.
 */
#include "mcp2210/BridgeBySerial.h"

#include <cstdio>
#include <utility>

#include "platform/QuotedText.h"

namespace mcp2210 {

BridgeBySerial::BridgeBySerial(hid::HidBus& bus, std::string serialNumber)
    : bus_(bus), serialNumber_(std::move(serialNumber)) {}

// The match is exact, and places come out in the order of the bus. With serial numbers A, B, A
// attached and A wanted, the result is 0 and 2, so index 1 here opens place 2 underneath.
std::vector<int> BridgeBySerial::Places(const std::vector<hid::DeviceEntry>& all) const {
    std::vector<int> places;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].strings.serialNumber == serialNumber_) {
            places.push_back(static_cast<int>(i));
        }
    }
    return places;
}

int BridgeBySerial::Count(std::uint16_t vendorId, std::uint16_t productId) {
    return static_cast<int>(Places(bus_.List(vendorId, productId)).size());
}

std::vector<hid::DeviceEntry> BridgeBySerial::List(std::uint16_t vendorId,
                                                   std::uint16_t productId) {
    const std::vector<hid::DeviceEntry> all = bus_.List(vendorId, productId);
    std::vector<hid::DeviceEntry> chosen;
    for (const int place : Places(all)) {
        chosen.push_back(all[static_cast<std::size_t>(place)]);
    }
    return chosen;
}

std::string BridgeBySerial::NotAttached(std::uint16_t vendorId, std::uint16_t productId,
                                        const std::vector<hid::DeviceEntry>& all) const {
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", vendorId, productId);
    std::string reason = std::string("no bridge ") + ids + " with serial number " +
                         platform::QuotedText(serialNumber_) + " is attached";
    if (all.empty()) {
        return reason + " (none is attached)";
    }
    reason += " (attached:";
    for (const hid::DeviceEntry& device : all) {
        reason += ' ';
        reason += platform::QuotedText(device.strings.serialNumber);
    }
    return reason + "; --list-boards lists them)";
}

std::unique_ptr<hid::HidDevice> BridgeBySerial::Open(std::uint16_t vendorId,
                                                     std::uint16_t productId, int index,
                                                     std::string* whyNot) {
    const std::vector<hid::DeviceEntry> all = bus_.List(vendorId, productId);
    const std::vector<int> places = Places(all);
    // With no match `places` is empty, so index 0 is refused as well.
    if (index < 0 || static_cast<std::size_t>(index) >= places.size()) {
        if (whyNot != nullptr) {
            *whyNot = NotAttached(vendorId, productId, all);
        }
        return nullptr;
    }
    std::unique_ptr<hid::HidDevice> device =
        bus_.Open(vendorId, productId, places[static_cast<std::size_t>(index)], whyNot);
    // A failed open skips this test and keeps the reason the bus underneath gave. On a mismatch,
    // returning destroys `device`, so the wrong bridge is not kept open.
    if (device && device->Strings().serialNumber != serialNumber_) {
        // The bus changed since it was scanned: that place now holds another bridge.
        if (whyNot != nullptr) {
            *whyNot = "the bridges attached changed while the one with serial number " +
                      platform::QuotedText(serialNumber_) + " was being opened";
        }
        return nullptr;
    }
    return device;
}

}  // namespace mcp2210
