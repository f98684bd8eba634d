#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hid/HidDevice.h"

namespace mcp2210 {

// One attached bridge as a listing of the bus shows it.
struct ListedBridge {
    int index = 0;  // the place the driver opens it by
    hid::DeviceEntry device;
    bool opens = false;
    std::string whyNot;  // why it cannot be opened; empty when it can
};

// Every bridge with these ids on `bus`, each opened once and closed again to tell whether
// this user can use it. Nothing is sent to a bridge.
std::vector<ListedBridge> ListBridges(hid::HidBus& bus, std::uint16_t vendorId,
                                      std::uint16_t productId);

// A heading line, then a line for each bridge, its fields parted by tabs so a shell can cut
// them: index, serial number, product string, device path, and "yes" or "no: " and why. A
// field the device leaves empty reads "-"; control characters in one read "?". Each line
// ends in '\n'.
std::string BridgeListText(const std::vector<ListedBridge>& bridges);

}  // namespace mcp2210
