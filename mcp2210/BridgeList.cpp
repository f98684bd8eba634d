/*
 * Takes one listing of the bus, tries to open each entry in turn, and formats the outcome as a
 * table with one line per bridge. The listing order supplies the index that is shown and opened.
 */
#include "mcp2210/BridgeList.h"

#include <memory>

namespace mcp2210 {
namespace {

// A field of one line: a device's string can hold anything, but must not split the line or
// its fields.
std::string Field(const std::string& text) {
    if (text.empty()) {
        return "-";
    }
    std::string field = text;
    for (char& c : field) {
        // Compared as unsigned: where char is signed, bytes from 0x80 up, as in UTF-8 text, would
        // be negative and so be replaced as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            c = '?';
        }
    }
    return field;
}

}  // namespace

std::vector<ListedBridge> ListBridges(hid::HidBus& bus, std::uint16_t vendorId,
                                      std::uint16_t productId) {
    std::vector<ListedBridge> listed;
    const std::vector<hid::DeviceEntry> devices = bus.List(vendorId, productId);
    for (std::size_t i = 0; i < devices.size(); ++i) {
        ListedBridge bridge;
        bridge.index = static_cast<int>(i);
        bridge.device = devices[i];
        std::string whyNot;
        // `opened` lives for one turn of the loop, so each bridge is released before the next is
        // tried.
        const std::unique_ptr<hid::HidDevice> opened =
            bus.Open(vendorId, productId, bridge.index, &whyNot);
        bridge.opens = opened != nullptr;
        if (!bridge.opens) {
            // A bus may refuse without a reason; the fallback keeps `whyNot` filled for every
            // bridge that does not open.
            bridge.whyNot = whyNot.empty() ? "it cannot be opened" : whyNot;
        }
        listed.push_back(std::move(bridge));
    }
    return listed;
}

std::string BridgeListText(const std::vector<ListedBridge>& bridges) {
    std::string text = "index\tserial\tproduct\tpath\topens\n";
    for (const ListedBridge& bridge : bridges) {
        // A bridge at index 0 without a serial number that opens gives "0", "-", its product, its
        // path and "yes", parted by tabs.
        text += std::to_string(bridge.index) + "\t" + Field(bridge.device.strings.serialNumber) +
                "\t" + Field(bridge.device.strings.product) + "\t" + Field(bridge.device.path) +
                "\t" + (bridge.opens ? std::string("yes") : "no: " + Field(bridge.whyNot)) + "\n";
    }
    return text;
}

}  // namespace mcp2210
