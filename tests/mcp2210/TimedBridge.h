#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hid/HidDevice.h"
#include "mcp2210/Protocol.h"

// A bridge on a clock of its own, for the driver's time bounds: a report costs a 1 ms frame,
// an answer comes after the time its behaviour gives, a read with nothing to come costs its
// whole timeout. The host it runs on can lose time in the middle of a write, a read or a
// wait, as a stopped process or a paused machine does: the clock runs on, the bridge answers
// as before.
struct TimedBridge {
    // How the bridge behaves once it has been opened and configured.
    enum class Behaviour {
        Right,         // answers like the part, 1 ms a report
        SlowBusy,      // answers busy to every transfer packet, 249 ms after the request
        Silent,        // never answers
        NeverFinishes  // takes every packet and never reports the engine finished
    };
    // The device's waits, in which a host stall can land.
    enum class Wait { Write, Read, HostWait };
    struct Stall {
        Wait in;
        int nth;  // 1: the next such wait
        std::int64_t us;
    };

    Behaviour behaviour = Behaviour::Right;
    std::int64_t nowUs = 0;
    int exchanges = 0;
    std::optional<Stall> stall;

    // Lets the host lose `us` in the nth wait of this kind from now on.
    void StallIn(Wait in, int nth, std::int64_t us) { stall = Stall{in, nth, us}; }
    // Called by the device at each wait; the clock jumps when the stall is due.
    void Waiting(Wait in);
};

class TimedDevice final : public hid::HidDevice {
  public:
    explicit TimedDevice(TimedBridge& bridge) : b_(bridge) {}

    int WriteReport(const std::uint8_t* report) override;
    int ReadReport(std::uint8_t* report, int timeoutMs) override;
    bool StillAttached() override { return true; }
    std::int64_t NowUs() override { return b_.nowUs; }
    void WaitUs(std::int64_t us) override;

  private:
    // The part's answer: settings answered as applied (the rate the fastest division of
    // 12 MHz not above the one asked for) and held for 0x41, a two-byte transfer done at
    // once, the key lines high.
    void Answer(const std::uint8_t* report);

    TimedBridge& b_;
    mcp2210::protocol::Report response_{};
    mcp2210::protocol::Report settings_{};  // bytes 4..20 as applied
    std::int64_t answerUs_ = 0;
    bool pending_ = false;
};

// One timed bridge, always attached.
class TimedBus final : public hid::HidBus {
  public:
    explicit TimedBus(TimedBridge& bridge) : b_(bridge) {}
    int Count(std::uint16_t, std::uint16_t) override { return 1; }
    std::unique_ptr<hid::HidDevice> Open(std::uint16_t, std::uint16_t, int, std::string*) override {
        return std::make_unique<TimedDevice>(b_);
    }

  private:
    TimedBridge& b_;
};
