#pragma once

// A bench for demonstration runners: a recording bridge behind a real bus (channel, lock and
// connection flag), and virtual time. The test thread takes part in the clock from construction
// until Stop, so time moves only while it sleeps; every transfer is stamped with the virtual time
// at which it went out.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <deque>
#include <ostream>
#include <vector>

#include "bus/SpiBus.h"
#include "demos/tests.h"
#include "platform/MainThread.h"
#include "tests/fakes/RecordingBridge.h"
#include "tests/support/VirtualClock.h"

// Reaches the runner's display routines and segment buffer (declared a friend of TTests).
class TTestsProbe {
  public:
    // As the demonstrations call them: holding the runner's bus.
    static void DisplayDec(TTests& t, std::uint32_t value, std::uint8_t position,
                           std::uint8_t width) {
        SpiBus::Hold hold(t.Bus);
        t.DisplayDec(hold.Channel(), value, position, width);
    }
    static void DisplayHex(TTests& t, std::uint16_t value, std::uint8_t position,
                           std::uint8_t width) {
        SpiBus::Hold hold(t.Bus);
        t.DisplayHex(hold.Channel(), value, position, width);
    }
    static std::uint32_t CountBound(std::uint64_t base, std::int32_t exponent) {
        return TTests::CountBound(base, exponent);
    }
    static void BuildDateTime(TTests& t, std::time_t when) { t.BuildDateTime(when); }
    static std::array<std::uint8_t, 33> SegBuf(const TTests& t) { return t.SegBuf; }
};

struct Cmd {
    std::uint8_t address;
    std::uint8_t data;
    bool operator==(const Cmd&) const = default;
};

// One transfer as it went out: when, under which chip select, which commands.
struct Sent {
    std::int64_t atMs;
    std::uint32_t cs;
    std::vector<Cmd> commands;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cmd& c);
std::ostream& operator<<(std::ostream& out, const Sent& s);

// Demonstration indexes, in the order of the demonstration list.
enum DemoIndex {
    DecCount = 0,
    DecCountZeros,
    HexCount,
    GroupWrite,
    SegmentAddress,
    ExtendedDigits,
    DigitBlink,
    SegmentBlink,
    DateTime,
};

class DemoBench : public ::testing::Test {
  protected:
    struct Runner {
        TTests* thread = nullptr;  // valid until `ended`
        bool ended = false;
        std::int64_t endedAtMs = -1;
    };

    DemoBench();
    ~DemoBench() override;

    // Creates a runner suspended and hooks its end.
    Runner& Create(std::int32_t cs, std::int32_t demo, std::int32_t lowest, std::int32_t width);
    // Creates a runner and starts it.
    Runner& Start(std::int32_t cs, std::int32_t demo, std::int32_t lowest, std::int32_t width);
    // Lets virtual time run until `ms`.
    void RunUntil(std::int64_t ms);
    // Asks every runner to stop, lets time run, and waits until each has ended.
    void Stop();
    // Leaves the clock and waits until every runner has ended on its own.
    void WaitForEnd();

    std::vector<Sent> SentTransfers() const;
    std::vector<Sent> SentBefore(std::int64_t ms) const;

    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    RecordingBridge bridge;
    SpiBus bus{bridge, true};

  private:
    void LeaveClock();

    std::vector<std::int64_t> transferTimes_;  // guarded by bridge.mutex
    std::deque<Runner> runners_;
    bool holdingTime_ = false;
};

// Cuts the transfers to those sent before `ms`.
std::vector<Sent> Before(const std::vector<Sent>& sent, std::int64_t ms);
