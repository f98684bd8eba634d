// A transfer on the virtual board makes no heap allocation anywhere on its way: channel,
// SPI log of the program (--spi-log, to a file), MCP2210 driver, virtual HID device,
// simulated bridge and the board's own wire log. Two demonstrations send over a hundred
// transfers a second, for as long as the program runs.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bus/LoggingBridge.h"
#include "bus/Unit1.h"
#include "mcp2210/Mcp2210Library.h"
#include "spilog/SpiLog.h"
#include "tests/fakes/ThreadAllocations.h"
#include "virtualboard/VirtualBoard.h"

namespace {

TEST(TransferAllocation, TransfersOnBothPortsAllocateNothingOnTheirWay) {
    virtualboard::VirtualBoard board(virtualboard::Pacing::Accounted);
    mcp2210::Mcp2210Library driver(board.HidBus(), board.Wiring());
    SpiLog programLog(50);  // smaller than the traffic: the ring goes round
    const std::string path =
        testing::TempDir() + "transfer-allocation-" + std::to_string(getpid()) + ".log";
    platform::Reason error;
    ASSERT_TRUE(programLog.OpenFile(path, &error)) << error.English();
    LoggingBridge logging(driver, programLog);
    std::atomic<bool> connected{true};
    TSpiChannel channel(logging, connected);
    ASSERT_EQ(channel.CountDevices(), 1);
    ASSERT_NE(channel.Open(0), BridgeLibrary::InvalidHandle);
    channel.Configure(64000);

    auto traffic = [&channel](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            const auto value = static_cast<std::uint8_t>(i % 10);
            for (std::uint8_t digit = 0; digit < 3; ++digit) {
                channel.Queue(0x1b, static_cast<std::uint8_t>(digit << 4 | value), 1 + i % 2);
            }
            channel.Flush();
            channel.WriteRead(0x1b, value, 1 + i % 2);
        }
    };
    traffic(4);  // every framing seen once
    testfakes::StartCountingAllocations();
    traffic(100);
    const long allocations = testfakes::StopCountingAllocations();
    programLog.CloseFile();
    std::remove(path.c_str());

    EXPECT_EQ(allocations, 0);
    // The traffic did reach the wire and both logs: two transfers a round, after the open.
    EXPECT_EQ(board.Bridge().Counters().transfers, 208u);
    EXPECT_EQ(programLog.Changes(), 1u + 208u);
    EXPECT_EQ(board.WireLog().Changes(), 1u + 208u);
}

}  // namespace
