#include "virtualboard/VirtualHidDevice.h"

#include <algorithm>
#include <utility>

#include "virtualboard/FaultPlan.h"
#include "virtualboard/SimulatedBridge.h"

namespace virtualboard {

VirtualHidDevice::VirtualHidDevice(SimulatedBridge& bridge, FaultPlan& faults,
                                   std::uint64_t generation, hid::DeviceStrings strings)
    : bridge_(bridge), faults_(faults), generation_(generation), strings_(std::move(strings)) {
    if (bridge_.TakeUnreadAnswer(responses_[0].response)) {
        responses_[0].dueInUs = 0;
        responseCount_ = 1;
    }
}

VirtualHidDevice::~VirtualHidDevice() {
    if (responseCount_ > 0) {
        bridge_.KeepUnreadAnswer(responses_[firstResponse_].response, generation_);
    }
}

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
        Pending& pending = responses_[(firstResponse_ + responseCount_) % QueuedAnswers];
        if (!Answer(request, pending)) {
            return -1;  // unplugged in between
        }
        ++responseCount_;
    }
    bridge_.PassTime(FrameUs);
    return ReportBytes;
}

bool VirtualHidDevice::Answer(const Report& request, Pending& pending) {
    return bridge_.Answer(request, pending.response, generation_, &pending.dueInUs);
}

int VirtualHidDevice::ReadReport(std::uint8_t* report, int timeoutMs) {
    if (!bridge_.Alive(generation_)) {
        return -1;
    }
    const std::int64_t timeoutUs = static_cast<std::int64_t>(std::max(timeoutMs, 0)) * 1000;
    if (responseCount_ == 0 || responses_[firstResponse_].dueInUs > timeoutUs) {
        // Nothing else can answer: the bridge speaks only when spoken to.
        bridge_.PassTime(timeoutUs);
        if (responseCount_ > 0) {
            responses_[firstResponse_].dueInUs -= timeoutUs;  // still on its way
        }
        return bridge_.Alive(generation_) ? 0 : -1;
    }
    Pending& next = responses_[firstResponse_];
    bridge_.PassTime(next.dueInUs);
    std::copy(next.response.begin(), next.response.end(), report);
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

hid::DeviceStrings VirtualHidDevice::Strings() {
    return strings_;
}

}  // namespace virtualboard
