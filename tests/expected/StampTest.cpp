// The SPI log file and the expected display name each transfer, open and loss with the same
// millisecond, even when the clock moves on between two readings of it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

#include "bus/LoggingBridge.h"
#include "expected/ExpectedDisplay.h"
#include "platform/Clock.h"
#include "spilog/SpiLog.h"
#include "spilog/SpiLogReader.h"
#include "tests/fakes/RecordingBridge.h"

namespace {

// A clock a whole millisecond later at every reading: two readings for one transfer could
// never agree.
class TickingClock final : public platform::Clock {
  public:
    std::int64_t NowUs() override { return nowUs_ += 1000; }
    void SleepUs(std::int64_t us) override { nowUs_ += us > 0 ? us : 0; }
    std::time_t WallTime() override { return 0; }

  private:
    std::int64_t nowUs_ = 5'000'000;
};

struct UseClock {
    explicit UseClock(platform::Clock& clock) { platform::SetClock(&clock); }
    ~UseClock() { platform::SetClock(nullptr); }
};

TEST(Stamps, ATransferOpenAndLossHaveOneMillisecondInTheFileAndTheExpectedDisplay) {
    TickingClock clock;
    UseClock use(clock);
    RecordingBridge inner;
    SpiLog log;
    const std::string path = ::testing::TempDir() + "stamps.log";
    std::remove(path.c_str());  // the file is appended to
    platform::Reason error;
    ASSERT_TRUE(log.OpenFile(path, &error)) << error.English();
    expected::ExpectedDisplay display;
    display.StampFrom(log.StartMs());
    LoggingBridge bridge(inner, log, &display);

    bridge.OpenByIndex(0x04d8, 0x00de, 0, nullptr, nullptr);
    bridge.LastOpenError();
    const std::uint8_t tx[] = {0x1b, 0x27, 0x1d, 0x00};
    std::uint8_t rx[4] = {};
    std::uint32_t rate = 64000;
    for (std::uint32_t n = 0; n < 6; ++n) {
        std::uint32_t count = 2 + 2 * (n % 2);
        bridge.Transfer(7, tx, rx, &rate, &count, 1 + n % 2);
    }
    bridge.ConnectionLost();
    ASSERT_TRUE(log.CloseFile(std::chrono::seconds(10)));

    std::ifstream in(path);
    const SpiLogReader::Result file = SpiLogReader::Read(in, path);
    ASSERT_TRUE(file.troubles.empty()) << file.troubles.front();
    std::vector<expected::ExpectedDisplay::Traffic> traffic;
    display.TrafficAfter(0, traffic);
    ASSERT_EQ(file.entries.size(), 8u);
    ASSERT_EQ(traffic.size(), file.entries.size());
    for (std::size_t i = 0; i < traffic.size(); ++i) {
        const SpiLogRecord& line = file.entries[i].record;
        EXPECT_EQ(traffic[i].ms, line.ms) << "record " << i;
        EXPECT_EQ(traffic[i].opened, line.opened) << "record " << i;
        EXPECT_EQ(traffic[i].lostConnection, line.lostConnection) << "record " << i;
        EXPECT_EQ(traffic[i].chipSelect, line.chipSelect) << "record " << i;
        if (i > 0) {
            EXPECT_GT(line.ms, file.entries[i - 1].record.ms) << "the clock stood still";
        }
    }
}

}  // namespace
