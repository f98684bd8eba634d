#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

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

// A bridge that answers every call with success and touches no heap.
class QuietBridge final : public BridgeLibrary {
  public:
    std::int32_t CountBridges(std::uint16_t, std::uint16_t) override { return 1; }
    Handle OpenByIndex(std::uint16_t, std::uint16_t, std::int32_t, void*, void*) override {
        return 1;
    }
    std::int32_t LastOpenError() override { return 0; }
    std::int32_t WriteUsbKeyParameters(Handle, std::uint16_t, std::uint16_t, std::uint8_t,
                                       std::uint8_t, std::uint16_t) override {
        return 0;
    }
    std::int32_t WritePinConfiguration(Handle, std::uint8_t, const std::uint8_t*, std::uint32_t,
                                       std::uint32_t, std::uint8_t, std::uint8_t,
                                       std::uint8_t) override {
        return 0;
    }
    std::int32_t WritePinDirections(Handle, std::uint32_t) override { return 0; }
    std::int32_t WriteSpiSettings(Handle, std::uint8_t, std::uint32_t*, std::uint32_t*,
                                  std::uint32_t*, std::uint32_t*, std::uint32_t*, std::uint32_t*,
                                  std::uint32_t*, std::uint8_t*) override {
        return 0;
    }
    std::int32_t ReadSpiStatus(Handle, std::uint8_t*, std::uint8_t*, std::uint8_t* ready) override {
        *ready = 0;
        return 0;
    }
    std::int32_t Transfer(Handle, const std::uint8_t* tx, std::uint8_t* rx, std::uint32_t*,
                          std::uint32_t* count, std::uint32_t) override {
        for (std::uint32_t i = 0; i < *count; ++i) {
            rx[i] = tx[i];
        }
        return 0;
    }
    std::int32_t ReadPinValues(Handle, std::uint32_t* pins) override {
        *pins = 0x14;
        return 0;
    }
};

TEST(ChannelAllocation, NoOperationAllocates) {
    QuietBridge bridge;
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
