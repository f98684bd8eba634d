// The transfer loop waits out the wire instead of asking a bridge that can only answer busy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "mcp2210/Errors.h"
#include "mcp2210/Protocol.h"
#include "mcp2210/ReportChannel.h"
#include "mcp2210/TransferLoop.h"

namespace {

namespace p = mcp2210::protocol;

// A bridge on its own clock: every exchange takes a 1 ms frame; the engine clocks its bytes
// for `actualWireUs` from the packet that starts it and answers busy until then.
struct TimedBridge {
    std::int64_t nowUs = 0;
    std::int64_t actualWireUs = 0;
    std::int64_t wireDoneUs = 0;
    std::vector<std::uint8_t> clocked;
    std::vector<std::int64_t> waits;
    int exchanges = 0;
    int busyAnswers = 0;
};

class TimedDevice final : public hid::HidDevice {
  public:
    explicit TimedDevice(TimedBridge& bridge) : b_(bridge) {}

    int WriteReport(const std::uint8_t* report) override {
        response_.fill(0);
        response_[0] = report[0];
        const std::uint8_t count = report[1];
        if (count > 0) {
            b_.clocked.assign(report + 4, report + 4 + count);
            b_.wireDoneUs = b_.nowUs + b_.actualWireUs;
            response_[3] = p::EngineStarted;
        } else if (b_.nowUs < b_.wireDoneUs) {
            response_[1] = p::Busy;
            ++b_.busyAnswers;
        } else {
            response_[2] = static_cast<std::uint8_t>(b_.clocked.size());
            response_[3] = p::EngineFinished;
            std::copy(b_.clocked.begin(), b_.clocked.end(), response_.begin() + 4);
        }
        ++b_.exchanges;
        b_.nowUs += 1000;
        return hid::ReportSize;
    }
    int ReadReport(std::uint8_t* report, int) override {
        std::copy(response_.begin(), response_.end(), report);
        return hid::ReportSize;
    }
    bool StillAttached() override { return true; }
    std::int64_t NowUs() override { return b_.nowUs; }
    void WaitUs(std::int64_t us) override {
        b_.waits.push_back(us);
        b_.nowUs += us;
    }

  private:
    TimedBridge& b_;
    p::Report response_{};
};

struct WireCase {
    const char* name;
    std::int64_t computedWireUs;  // what the driver expects
    std::int64_t actualWireUs;    // what the engine takes
    std::vector<std::int64_t> waits;
    int exchanges;
    int busyAnswers;
};

void PrintTo(const WireCase& c, std::ostream* out) {
    *out << c.name;
}

class WireWaitTest : public ::testing::TestWithParam<WireCase> {};

TEST_P(WireWaitTest, TheLoopWaitsOutTheWireOnceThenCollects) {
    const WireCase& c = GetParam();
    TimedBridge bridge;
    bridge.actualWireUs = c.actualWireUs;
    mcp2210::ReportChannel channel(std::make_unique<TimedDevice>(bridge));
    const std::vector<std::uint8_t> tx = {0x1b, 0x01, 0x1b, 0x12, 0x1b, 0x23};
    std::vector<std::uint8_t> rx(tx.size());
    ASSERT_EQ(mcp2210::RunTransfer(channel, tx.data(), rx.data(), tx.size(), c.computedWireUs,
                                   c.computedWireUs + mcp2210::TransferMarginUs),
              mcp2210::Ok);
    EXPECT_EQ(rx, tx);
    EXPECT_EQ(bridge.waits, c.waits);
    EXPECT_EQ(bridge.exchanges, c.exchanges);
    EXPECT_EQ(bridge.busyAnswers, c.busyAnswers);
}

INSTANTIATE_TEST_SUITE_P(Transfer, WireWaitTest,
                         ::testing::Values(
                             // Done within the starting exchange's frame: no wait.
                             WireCase{"WireShorterThanAFrame", 550, 550, {}, 2, 0},
                             // 16 bytes at 64 kbit/s: the rest of the wire after the first frame,
                             // then one exchange collects; no busy answer.
                             WireCase{"WireLongerThanAFrame", 2306, 2306, {1306}, 2, 0},
                             WireCase{"WireOfManyFrames", 5634, 5634, {4634}, 2, 0},
                             // A bridge slower than expected is asked again, as without the wait.
                             WireCase{"BridgeSlowerThanExpected", 2306, 3100, {1306}, 3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WireTimeTest, BitsAtTheAppliedRateAndTheThreeDelays) {
    p::SpiSettings s;
    s.bitRate = 63830;
    s.csToDataDelay = 3;  // 300 us before the first byte, as the channel configures it
    EXPECT_EQ(mcp2210::WireTimeUs(s, 2), 251 + 300);
    EXPECT_EQ(mcp2210::WireTimeUs(s, 6), 752 + 300);
    EXPECT_EQ(mcp2210::WireTimeUs(s, 16), 2006 + 300);
    s.dataToCsDelay = 1;
    s.betweenBytesDelay = 2;
    EXPECT_EQ(mcp2210::WireTimeUs(s, 4), 502 + 300 + 100 + 3 * 200);
    EXPECT_EQ(mcp2210::WireTimeUs(s, 0), 0);
    s.bitRate = 0;  // never applied: nothing to wait for
    EXPECT_EQ(mcp2210::WireTimeUs(s, 4), 0);
}

}  // namespace
