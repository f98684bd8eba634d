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
        Pending& pending = responses_[(firstResponse_ + responseCount_) % QueuedAnswers];
        if (!Answer(request, pending)) {
            return -1;  // unplugged in between
        }
        ++responseCount_;
    }
    bridge_.PassTime(FrameUs);
    return ReportBytes;
}

bool VirtualHidDevice::Answer(Report& request, Pending& pending) {
    enum : std::uint8_t { SetDirections = 0x32, SetSpi = 0x40, GetSpi = 0x41, Transfer = 0x42 };
    const std::uint8_t code = request[0];
    pending.dueInUs = 0;
    if (code == Transfer && faults_.Has(BridgeFault::SlowBusy)) {
        pending.response.fill(0);
        pending.response[0] = code;
        pending.response[1] = 0xF8;
        pending.dueInUs = SlowBusyUs;
        return bridge_.Alive(generation_);
    }
    if (code == SetDirections && faults_.Has(BridgeFault::KeyLinesOutputs)) {
        const std::uint16_t keyLines = bridge_.Wiring().KeyLines();
        request[4] = static_cast<std::uint8_t>(request[4] & ~keyLines);
        request[5] = static_cast<std::uint8_t>(request[5] & ~(keyLines >> 8));
    }
    SpiSettings before;
    if (code == SetSpi) {
        before = bridge_.CurrentSpiSettings();
    }
    Report& response = pending.response;
    if (!bridge_.Answer(request, response, generation_)) {
        return false;
    }
    if ((code != SetSpi && code != GetSpi) || response[1] != 0x00) {
        return true;
    }
    if (code == SetSpi && faults_.Has(BridgeFault::StaleSettingsEcho)) {
        before.To(response);
    }
    if (faults_.Has(BridgeFault::LyingBitRate)) {
        Put32(response, 4, 1);
    }
    if (faults_.Has(BridgeFault::LyingDelays)) {
        for (int at : {12, 14, 16}) {
            Put16(response, at, 0xFFFF);
        }
    }
    return true;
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
    return {"VT441x Tester", "MCP2210 USB-SPI bridge (virtual board)", "VB0000000001"};
}

}  // namespace virtualboard
