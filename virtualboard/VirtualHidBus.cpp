/*
 * Answers enumeration and open requests from a fixed list of simulated bridges. Counting, listing
 * and opening share one filter, which asks the bridges afresh on each call, so an index is a place
 * among the bridges that match at that moment, not a place in the list. A board plugged or
 * unplugged between a count and an open can therefore shift what an index means. A successful open
 * ties the new device to the bridge's current generation.
 */
#include "virtualboard/VirtualHidBus.h"

#include <utility>

#include "virtualboard/FaultPlan.h"
#include "virtualboard/SimulatedBridge.h"
#include "virtualboard/VirtualHidDevice.h"

namespace virtualboard {
namespace {

hid::DeviceStrings StringsOf(const VirtualHidBus::Attached& attached) {
    return {VirtualHidBus::Manufacturer, VirtualHidBus::Product, attached.serialNumber};
}

}  // namespace

// The list is const once built, so the methods read it without a lock.
VirtualHidBus::VirtualHidBus(SimulatedBridge& bridge, FaultPlan& faults, std::string serialNumber)
    : bridges_{{&bridge, &faults, std::move(serialNumber)}} {}

VirtualHidBus::VirtualHidBus(std::vector<Attached> bridges) : bridges_(std::move(bridges)) {}

// With three bridges of which the first and third match, this gives {0, 2}: index 1 then opens
// bridges_[2], which List names "virtual:3".
std::vector<std::size_t> VirtualHidBus::Present(std::uint16_t vendorId,
                                                std::uint16_t productId) const {
    std::vector<std::size_t> present;
    for (std::size_t i = 0; i < bridges_.size(); ++i) {
        if (bridges_[i].bridge->Enumerates(vendorId, productId)) {
            present.push_back(i);
        }
    }
    return present;
}

int VirtualHidBus::Count(std::uint16_t vendorId, std::uint16_t productId) {
    return static_cast<int>(Present(vendorId, productId).size());
}

std::vector<hid::DeviceEntry> VirtualHidBus::List(std::uint16_t vendorId, std::uint16_t productId) {
    std::vector<hid::DeviceEntry> entries;
    for (const std::size_t i : Present(vendorId, productId)) {
        entries.push_back({"virtual:" + std::to_string(i + 1), StringsOf(bridges_[i])});
    }
    return entries;
}

std::unique_ptr<hid::HidDevice> VirtualHidBus::Open(std::uint16_t vendorId, std::uint16_t productId,
                                                    int index, std::string* whyNot) {
    return OpenInEnglish(vendorId, productId, index, whyNot);
}

std::unique_ptr<hid::HidDevice> VirtualHidBus::OpenWithReason(std::uint16_t vendorId,
                                                              std::uint16_t productId, int index,
                                                              platform::Reason* whyNot) {
    auto refuse = [whyNot](platform::Reason reason) {
        if (whyNot != nullptr) {
            *whyNot = std::move(reason);
        }
        return nullptr;
    };
    const std::vector<std::size_t> present = Present(vendorId, productId);
    // With no match the size is 0, so even index 0 is refused here, before present is indexed.
    if (index < 0 || static_cast<std::size_t>(index) >= present.size()) {
        return refuse(platform::Reason::Of("no virtual bridge with these ids at this index",
                                           "没有这些ID和序号的虚拟桥接芯片"));
    }
    const Attached& attached = bridges_[present[static_cast<std::size_t>(index)]];
    if (attached.faults->OpenRefused()) {
        return refuse(platform::Reason::Of(FaultPlan::RefusalReason(),
                                           "虚拟板拒绝打开它的桥接芯片（模拟故障）"));
    }
    // The device passes this number to the bridge with its reads and writes, which return -1 once
    // that generation is no longer alive.
    const std::uint64_t generation = attached.bridge->Generation();
    // Cleared on success, so a caller that reuses its Reason does not see an earlier refusal.
    if (whyNot != nullptr) {
        *whyNot = {};
    }
    auto device = std::make_unique<VirtualHidDevice>(*attached.bridge, *attached.faults, generation,
                                                     StringsOf(attached));
    // Refused opens have returned by now, so the bridge hears only of devices that exist.
    attached.bridge->DeviceOpened();
    return device;
}

}  // namespace virtualboard
