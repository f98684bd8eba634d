#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "hid/HidDevice.h"

namespace usbvm {

// The time the driver spends in each call to its transport, summed since the bus was made:
// what a WriteRead's time is made of, taken apart without a build of its own.
struct PhaseTotals {
    bool timing = false;    // off: the calls go through untimed, without reading the clock
    double writeUs = 0;     // WriteReport: the hand-over to the writer thread and hid_write
    double readUs = 0;      // ReadReport: hid_read_timeout
    double presenceUs = 0;  // StillAttached: the presence check
    double wireWaitUs = 0;  // WaitUs: the wait for the wire
};

// A device as opened, every call the driver makes on it timed into `totals`.
class PhaseTimedDevice final : public hid::HidDevice {
  public:
    PhaseTimedDevice(std::unique_ptr<hid::HidDevice> inner, PhaseTotals& totals)
        : inner_(std::move(inner)), totals_(totals) {}

    int WriteReport(const std::uint8_t* report) override;
    int ReadReport(std::uint8_t* report, int timeoutMs) override;
    bool StillAttached() override;
    std::int64_t NowUs() override { return inner_->NowUs(); }
    void WaitUs(std::int64_t us) override;
    hid::DeviceStrings Strings() override { return inner_->Strings(); }

  private:
    std::unique_ptr<hid::HidDevice> inner_;
    PhaseTotals& totals_;
};

}  // namespace usbvm
