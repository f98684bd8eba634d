#pragma once

#include <cstdint>
#include <memory>

#include "hid/HidDevice.h"
#include "mcp2210/Protocol.h"

namespace mcp2210 {

// The lock-step exchange of reports with one opened bridge: every command is one output
// report answered by exactly one input report whose byte 0 echoes the command code.
// Owns the device; closing it is the destructor's work.
//
// Never waits longer than ResponseTimeoutMs for one response, and once a call has started
// (StartCall) no exchange goes past the call's time bound: a bridge that answers slowly, busy
// for ever or never holds the caller (and the bus lock) for about a second at most. A read
// error, or a write error on a detached device, means the device is gone: every later exchange
// fails at once. After a timeout, a short response or a wrong echo the stream may be out of
// step, so pending input is drained (without waiting) before the next command is written.
//
// The bound counts the device's time only while the channel waits on the device, and each
// wait for no more than it can take while the host runs: a report written for
// hid::WriteBoundMs at most, a read never beyond its own timeout, a wait for its length. The
// time between waits is the host's own work, and what a wait took beyond that is time the
// host lost (the process stopped by a debugger or a signal, a paused virtual machine, a host
// too loaded to run it). Neither is the bridge's doing, so a stalled host does not fail a call
// whose bridge answers.
class ReportChannel {
  public:
    static constexpr int ResponseTimeoutMs = 250;
    // The time one call of the bridge library may take from StartCall, on the device's clock.
    static constexpr std::int64_t CallBoundUs = 1000000;
    // Busy answers (0xF8) taken for one command before it counts as failed. The call's time
    // bound ends a stuck bridge first; this count ends it on a transport whose time does not
    // pass by itself (see hid::HidDevice::NowUs).
    static constexpr int MaxBusyRetries = 400;
    // Stale reports read away before a command; more than this means a runaway device.
    static constexpr int MaxDrainReports = 16;

    explicit ReportChannel(std::unique_ptr<hid::HidDevice> device);
    ReportChannel(const ReportChannel&) = delete;
    ReportChannel& operator=(const ReportChannel&) = delete;

    // One command and its response, checked for length and echo; the status byte is left to
    // the caller. Returns Ok or a negative Error.
    std::int32_t Exchange(const protocol::Report& request, protocol::Report& response);
    // Exchange, resending the same request while the bridge answers busy (bounded), and
    // failing on any status but success.
    std::int32_t Command(const protocol::Report& request, protocol::Report& response);
    // Reads away input already waiting, without waiting for more (at most MaxDrainReports
    // reports): Ok, DeviceGone, or BadResponse for a device that keeps sending.
    std::int32_t ReadAwayPendingInput();

    // A call of the bridge library starts now: its exchanges end once its waits on the
    // device have taken CallBoundUs.
    void StartCall();
    // Microseconds left of the present call (CallBoundUs before the first StartCall).
    std::int64_t RemainingUs() const;
    // The time of the present call's waits on the device so far, as counted against its bound.
    std::int64_t CallTimeUs() const { return callTimeUs_; }
    // Busy answers taken since the channel was made.
    std::uint64_t BusyAnswers() const { return busyAnswers_; }

    // The device's time, and a wait on it (see hid::HidDevice::NowUs), counted as one of the
    // call's waits; nothing once it is gone.
    std::int64_t NowUs();
    void WaitUs(std::int64_t us);

    // False once the device has failed as gone, or when it is no longer attached (cheap).
    bool Alive();
    // Exchanges tried since the channel was made, answered or not.
    std::uint64_t Exchanges() const { return exchanges_; }
    bool Gone() const { return gone_; }
    // Closes the device now; every later exchange fails with DeviceGone.
    void Release();

  private:
    std::int32_t DrainStaleInput();
    int Write(const protocol::Report& request);
    int Read(protocol::Report& report, int timeoutMs);
    // Runs `wait` on the device and counts the device time it took, at most `longestUs`.
    template <typename Wait>
    auto Counted(std::int64_t longestUs, Wait wait);

    std::unique_ptr<hid::HidDevice> device_;
    bool gone_ = false;
    bool outOfStep_ = false;
    bool callStarted_ = false;
    std::int64_t callTimeUs_ = 0;
    std::uint64_t busyAnswers_ = 0;
    std::uint64_t exchanges_ = 0;
};

}  // namespace mcp2210
