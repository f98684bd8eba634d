/*
 * Plays a bridge in simulated time: nothing sleeps, and each cost is added to the `nowUs` that the
 * bridge shares with its device. WriteReport prepares the answer and its delay, and the next
 * ReadReport delivers it or uses up its timeout, so each read needs a write before it. The applied
 * settings outlive the single report, so that a later read of them agrees.
 */
#include "tests/mcp2210/TimedBridge.h"

#include <algorithm>

namespace p = mcp2210::protocol;

void TimedBridge::Waiting(Wait in) {
    // Only waits of the stall's own kind count down. With nth = 2 the first leaves 1, the second
    // reaches 0, and the clock jumps once. nth has to be at least 1.
    if (stall && stall->in == in && --stall->nth == 0) {
        nowUs += stall->us;
        stall.reset();
    }
}

int TimedDevice::WriteReport(const std::uint8_t* report) {
    b_.Waiting(TimedBridge::Wait::Write);
    b_.nowUs += 1000;
    ++b_.exchanges;
    response_.fill(0);
    response_[0] = report[0];
    answerUs_ = 0;
    pending_ = true;
    const bool transfer = report[0] == p::TransferSpiData;
    switch (b_.behaviour) {
        case TimedBridge::Behaviour::Right:
            Answer(report);
            break;
        case TimedBridge::Behaviour::SlowBusy:
            Answer(report);
            // Other commands are still answered at once, so only transfers are busy. Each costs 1
            // + 249 ms, so four make a second.
            if (transfer) {
                response_[1] = p::Busy;
                answerUs_ = 249000;
            }
            break;
        case TimedBridge::Behaviour::Silent:
            pending_ = false;
            break;
        case TimedBridge::Behaviour::NeverFinishes:
            Answer(report);
            if (transfer) {
                response_[2] = 0;
                response_[3] = p::EngineStarted;
            }
            break;
    }
    return hid::ReportSize;
}

int TimedDevice::ReadReport(std::uint8_t* report, int timeoutMs) {
    b_.Waiting(TimedBridge::Wait::Read);
    // An answer due exactly at the timeout still arrives. A later one is dropped, not kept for the
    // next read.
    if (!pending_ || answerUs_ > timeoutMs * 1000LL) {
        b_.nowUs += timeoutMs * 1000LL;
        pending_ = false;
        return 0;
    }
    b_.nowUs += answerUs_;
    pending_ = false;
    std::copy(response_.begin(), response_.end(), report);
    return hid::ReportSize;
}

void TimedDevice::WaitUs(std::int64_t us) {
    b_.Waiting(TimedBridge::Wait::HostWait);
    b_.nowUs += us;
}

void TimedDevice::Answer(const std::uint8_t* report) {
    if (report[0] == p::SetSpiSettings) {
        std::copy(report + 4, report + 21, settings_.begin() + 4);
        // At least 1, since the rate is a divisor below.
        const std::uint32_t asked =
            std::max<std::uint32_t>(p::DecodeSpiSettings(settings_).bitRate, 1);
        // Both divisions round up: 64000 gives the divider 188 (from 187.5) and the rate 63830
        // (from 63829.8).
        const std::uint32_t divider = (12000000 + asked - 1) / asked;
        const std::uint32_t rate = (12000000 + divider - 1) / divider;
        for (int i = 0; i < 4; ++i) {
            settings_[4 + i] = static_cast<std::uint8_t>(rate >> (8 * i));
        }
        std::copy(settings_.begin() + 4, settings_.begin() + 21, response_.begin() + 4);
    } else if (report[0] == p::GetSpiSettings) {
        response_[2] = p::SpiSettingsSize;
        std::copy(settings_.begin() + 4, settings_.begin() + 21, response_.begin() + 4);
    } else if (report[0] == p::TransferSpiData && report[1] == 0) {
        // A packet without data collects: it reports two bytes, left at zero, whatever was sent
        // before.
        response_[2] = 2;
        response_[3] = p::EngineFinished;
    } else if (report[0] == p::TransferSpiData) {
        response_[3] = p::EngineStarted;
    } else if (report[0] == p::GetGpioValues) {
        response_[4] = 0x14;  // both key lines high: no key pressed
    }
}
