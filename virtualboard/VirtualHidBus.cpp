/*
 * Answers whether the simulated bridge shows up under a given id pair and opens devices on it,
 * each bound to the bridge generation read at opening.
 */
#include "virtualboard/VirtualHidBus.h"

#include "virtualboard/FaultPlan.h"
#include "virtualboard/SimulatedBridge.h"
#include "virtualboard/VirtualHidDevice.h"

namespace virtualboard {

VirtualHidBus::VirtualHidBus(SimulatedBridge& bridge, FaultPlan& faults)
    : bridge_(bridge), faults_(faults) {}

int VirtualHidBus::Count(std::uint16_t vendorId, std::uint16_t productId) {
    return bridge_.Enumerates(vendorId, productId) ? 1 : 0;
}

std::unique_ptr<hid::HidDevice> VirtualHidBus::Open(std::uint16_t vendorId, std::uint16_t productId,
                                                    int index, std::string* whyNot) {
    // The lambda returns std::nullptr_t, which converts to an empty unique_ptr at each return.
    auto refuse = [whyNot](const char* reason) {
        if (whyNot != nullptr) {
            *whyNot = reason;
        }
        return nullptr;
    };
    if (index != 0 || !bridge_.Enumerates(vendorId, productId)) {
        return refuse("no virtual bridge with these ids at this index");
    }
    // Asked only once ids and index match, so an open that finds no bridge never reaches the fault
    // plan.
    if (faults_.OpenRefused()) {
        return refuse(FaultPlan::RefusalReason());
    }
    const std::uint64_t generation = bridge_.Generation();
    // Success clears whyNot, so a reason left by an earlier refusal does not linger.
    if (whyNot != nullptr) {
        whyNot->clear();
    }
    return std::make_unique<VirtualHidDevice>(bridge_, faults_, generation);
}

}  // namespace virtualboard
