/*
 * Checks that a channel's operations never touch the heap, both while connected and after the
 * connection flag is cleared. Counting starts once the channel is built, so only the calls
 * themselves are measured.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "bench/NullBridge.h"
#include "bus/Unit1.h"
#include "tests/fakes/ThreadAllocations.h"

namespace {

TEST(ChannelAllocation, NoOperationAllocates) {
    bench::NullBridge bridge;  // succeeds at every call and touches no heap
    std::atomic<bool> connected{true};
    TSpiChannel channel(bridge, connected);

    testfakes::StartCountingAllocations();
    channel.CountDevices();
    channel.Open(0);
    channel.Configure(64000);
    channel.SetBitRate(100000);
    // The chip select alternates between 1 and 2, so each change sends the command before it and
    // the sending path is measured too.
    for (int i = 0; i < 100; ++i) {
        channel.Queue(static_cast<std::uint8_t>(i), 0xff, 1 + i % 2);
    }
    channel.Flush();
    channel.WriteRead(0x1b, 0x27, 2);
    channel.ReadPins();
    connected = false;
    channel.Queue(1, 1, 1);
    channel.Flush();
    channel.WriteRead(1, 1, 1);
    EXPECT_EQ(testfakes::StopCountingAllocations(), 0);
}

}  // namespace
