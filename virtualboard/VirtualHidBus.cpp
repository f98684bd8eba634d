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
    if (index != 0 || !bridge_.Enumerates(vendorId, productId)) {
        return refuse(platform::Reason::Of("no virtual bridge with these ids at this index",
                                           "没有这些ID和序号的虚拟桥接芯片"));
    }
    if (faults_.OpenRefused()) {
        return refuse(platform::Reason::Of(FaultPlan::RefusalReason(),
                                           "虚拟板拒绝打开它的桥接芯片（模拟故障）"));
    }
    const std::uint64_t generation = bridge_.Generation();
    if (whyNot != nullptr) {
        *whyNot = {};
    }
    return std::make_unique<VirtualHidDevice>(bridge_, faults_, generation);
}

}  // namespace virtualboard
