#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/NullBridge.h"
#include "bus/Unit1.h"

// Counts the heap allocations of this thread while counting is switched on.
namespace {
thread_local bool counting = false;
thread_local long allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    if (counting) {
        ++allocations;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

TEST(ChannelAllocation, NoOperationAllocates) {
    bench::NullBridge bridge;  // succeeds at every call and touches no heap
    std::atomic<bool> connected{true};
    TSpiChannel channel(bridge, connected);

    counting = true;
    allocations = 0;
    channel.CountDevices();
    channel.Open(0);
    channel.Configure(64000);
    channel.SetBitRate(100000);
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
    counting = false;

    EXPECT_EQ(allocations, 0);
}

}  // namespace
