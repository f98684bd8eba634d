/*
 * Forwards the transport calls to the inner device through TimedInto, which adds the elapsed
 * microseconds to the field of the shared totals that belongs to that kind of call.
 */
#include "tests/usb-vm/PhaseTimedDevice.h"

#include <chrono>

namespace usbvm {
namespace {

// Adds the time of `call` to `total` while `timing`; its result.
template <typename Call>
auto TimedInto(bool timing, double& total, Call call) {
    // The flag arrives by value, so a call is timed wholly or not at all, even if timing is
    // switched while it runs.
    if (!timing) {
        return call();
    }
    const auto start = std::chrono::steady_clock::now();
    // Held in a variable so that the clock is read again after the call ends; a read of 1.5 ms
    // adds 1500.
    const auto result = call();
    total +=
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    return result;
}

}  // namespace

int PhaseTimedDevice::WriteReport(const std::uint8_t* report) {
    return TimedInto(totals_.timing, totals_.writeUs, [&] { return inner_->WriteReport(report); });
}

int PhaseTimedDevice::ReadReport(std::uint8_t* report, int timeoutMs) {
    return TimedInto(totals_.timing, totals_.readUs,
                     [&] { return inner_->ReadReport(report, timeoutMs); });
}

bool PhaseTimedDevice::StillAttached() {
    return TimedInto(totals_.timing, totals_.presenceUs, [&] { return inner_->StillAttached(); });
}

void PhaseTimedDevice::WaitUs(std::int64_t us) {
    // TimedInto keeps the result in a variable, which cannot be void, hence the 0 that is then
    // dropped.
    TimedInto(totals_.timing, totals_.wireWaitUs, [&] {
        inner_->WaitUs(us);
        return 0;
    });
}

}  // namespace usbvm
