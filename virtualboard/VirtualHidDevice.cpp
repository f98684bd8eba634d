#include "virtualboard/VirtualHidDevice.h"

#include <algorithm>

#include "virtualboard/FaultPlan.h"
#include "virtualboard/SimulatedBridge.h"

namespace virtualboard {

VirtualHidDevice::VirtualHidDevice(SimulatedBridge& bridge, FaultPlan& faults,
                                   std::uint64_t generation)
    : bridge_(bridge), faults_(faults), generation_(generation) {}

int VirtualHidDevice::WriteReport(const std::uint8_t* report) {
    if (!bridge_.Alive(generation_)) {
        return -1;
    }
    Report request{};
    std::copy_n(report, ReportBytes, request.begin());
    if (!faults_.TakeFailure(request[0])) {
        if (responseCount_ == QueuedAnswers) {
            firstResponse_ = (firstResponse_ + 1) % QueuedAnswers;  // the oldest is lost
            --responseCount_;
        }
        Report& response = responses_[(firstResponse_ + responseCount_) % QueuedAnswers];
        if (!bridge_.Answer(request, response, generation_)) {
            return -1;  // unplugged in between
        }
        ++responseCount_;
    }
    bridge_.PassTime(FrameUs);
    return ReportBytes;
}

int VirtualHidDevice::ReadReport(std::uint8_t* report, int timeoutMs) {
    if (!bridge_.Alive(generation_)) {
        return -1;
    }
    if (responseCount_ == 0) {
        // Nothing else can answer: the bridge speaks only when spoken to.
        bridge_.PassTime(static_cast<std::int64_t>(std::max(timeoutMs, 0)) * 1000);
        return bridge_.Alive(generation_) ? 0 : -1;
    }
    const Report& response = responses_[firstResponse_];
    std::copy(response.begin(), response.end(), report);
    firstResponse_ = (firstResponse_ + 1) % QueuedAnswers;
    --responseCount_;
    return ReportBytes;
}

bool VirtualHidDevice::StillAttached() {
    if (!bridge_.Alive(generation_)) {
        return false;
    }
    // The driver knows the SPI engine's state without asking the bridge; what its status poll
    // does ask is whether the device is still there. A status fault of the board fails that.
    return !faults_.TakeFailure(FaultPlan::CommandOf(Fault::StatusPoll));
}

std::int64_t VirtualHidDevice::NowUs() {
    return bridge_.NowUs();
}

void VirtualHidDevice::WaitUs(std::int64_t us) {
    bridge_.HostWait(us);
}

}  // namespace virtualboard
