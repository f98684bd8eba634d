#include "mcp2210/ReportChannel.h"

#include <algorithm>
#include <utility>

#include "mcp2210/Errors.h"

namespace mcp2210 {

ReportChannel::ReportChannel(std::unique_ptr<hid::HidDevice> device) : device_(std::move(device)) {
    gone_ = device_ == nullptr;
}

bool ReportChannel::Alive() {
    if (!gone_ && !device_->StillAttached()) {
        Release();
    }
    return !gone_;
}

std::int64_t ReportChannel::NowUs() {
    return gone_ ? 0 : device_->NowUs();
}

template <typename Wait>
auto ReportChannel::Counted(std::int64_t longestUs, Wait wait) {
    const std::int64_t startUs = device_->NowUs();
    const auto result = wait();
    // Beyond what the wait can take the host did not run: not the bridge's time.
    callTimeUs_ += std::clamp<std::int64_t>(device_->NowUs() - startUs, 0, longestUs);
    return result;
}

void ReportChannel::WaitUs(std::int64_t us) {
    if (!gone_ && us > 0) {
        Counted(us, [&] {
            device_->WaitUs(us);
            return 0;
        });
    }
}

int ReportChannel::Write(const protocol::Report& request) {
    return Counted(hid::WriteBoundMs * 1000LL,
                   [&] { return device_->WriteReport(request.data()); });
}

int ReportChannel::Read(protocol::Report& report, int timeoutMs) {
    return Counted(timeoutMs * 1000LL,
                   [&] { return device_->ReadReport(report.data(), timeoutMs); });
}

void ReportChannel::StartCall() {
    callStarted_ = true;
    callTimeUs_ = 0;
}

std::int64_t ReportChannel::RemainingUs() const {
    return callStarted_ ? CallBoundUs - callTimeUs_ : CallBoundUs;
}

void ReportChannel::Release() {
    device_.reset();
    gone_ = true;
}

// Reports that arrived after their command had timed out would otherwise be taken as the
// answer to the next command. The sources agree on draining them; a real board must show
// that late responses really occur and that this clears them.
std::int32_t ReportChannel::DrainStaleInput() {
    protocol::Report stale{};
    for (int i = 0; i < MaxDrainReports; ++i) {
        const int got = Read(stale, 0);
        if (got == 0) {
            outOfStep_ = false;
            return Ok;
        }
        if (got < 0) {
            Release();
            return DeviceGone;
        }
    }
    return BadResponse;  // still streaming: stay out of step and try again next time
}

std::int32_t ReportChannel::ReadAwayPendingInput() {
    return gone_ ? DeviceGone : DrainStaleInput();
}

std::int32_t ReportChannel::Exchange(const protocol::Report& request, protocol::Report& response) {
    if (gone_) {
        return DeviceGone;
    }
    ++exchanges_;
    const std::int64_t leftUs = RemainingUs();
    if (leftUs <= 0) {
        return CallTimedOut;
    }
    // The response may take what is left of the call, never more than the timeout.
    const int timeoutMs =
        static_cast<int>(std::clamp<std::int64_t>((leftUs + 999) / 1000, 1, ResponseTimeoutMs));
    if (outOfStep_) {
        if (const std::int32_t drained = DrainStaleInput(); drained != Ok) {
            return drained;
        }
    }
    const int written = Write(request);
    if (written != hid::ReportSize) {
        // A refused report is not by itself a lost device; a detached one is.
        if (!Alive()) {
            return DeviceGone;
        }
        outOfStep_ = true;
        return WriteFailed;
    }
    const int got = Read(response, timeoutMs);
    if (got < 0) {
        Release();
        return DeviceGone;
    }
    if (got == 0 || got != hid::ReportSize || protocol::EchoOf(response) != request[0]) {
        outOfStep_ = true;
        return got == 0 ? ResponseTimeout : got != hid::ReportSize ? ShortResponse : WrongEcho;
    }
    return Ok;
}

std::int32_t ReportChannel::Command(const protocol::Report& request, protocol::Report& response) {
    for (int attempt = 0; attempt <= MaxBusyRetries; ++attempt) {
        if (const std::int32_t result = Exchange(request, response); result != Ok) {
            // Out of time after busy answers: the bridge stayed busy.
            const bool outOfTime =
                result == CallTimedOut || (result == ResponseTimeout && RemainingUs() <= 0);
            return outOfTime && attempt > 0 ? StillBusy : result;
        }
        const std::uint8_t status = protocol::StatusOf(response);
        if (status == protocol::Success) {
            return Ok;
        }
        if (status != protocol::Busy) {
            return StatusError(status);
        }
        ++busyAnswers_;
    }
    return StillBusy;
}

}  // namespace mcp2210
