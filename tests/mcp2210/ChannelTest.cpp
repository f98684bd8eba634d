#include <atomic>
#include <vector>

#include "bus/Unit1.h"
#include "tests/mcp2210/DriverFixture.h"

namespace {

using ChannelOverDriver = DriverTest;

// The channel's connection sequence and register writes through the driver, counted in
// report exchanges: the cost that bounds how many commands a second the bridge can carry.
TEST_F(ChannelOverDriver, AWriteWithUnchangedSettingsCostsTwoExchanges) {
    std::atomic<bool> connected{false};
    TSpiChannel channel(library, connected);
    ASSERT_EQ(channel.CountDevices(), 1);
    ASSERT_GT(channel.Open(0), 0);
    channel.Configure(64000);
    connected = true;
    // Open: cancel; connection: key parameters read and (factory current) written once, pins,
    // directions and their read-back, SPI settings.
    EXPECT_EQ(Codes(), (std::vector<std::uint8_t>{0x11, 0x61, 0x60, 0x21, 0x32, 0x33, 0x40}));
    EXPECT_EQ(channel.CurrentBitRate(), 63830u);  // the bridge's nearest rate

    Forget();
    EXPECT_EQ(channel.WriteRead(0x1b, 0x27, 1), 0xD8E4);
    EXPECT_EQ(Codes(), (std::vector<std::uint8_t>{0x40, 0x42, 0x42}))
        << "the first transfer frames two bytes on port 1";
    Forget();
    EXPECT_EQ(channel.WriteRead(0x1b, 0x27, 1), 0xD8E4);
    EXPECT_EQ(Codes(), (std::vector<std::uint8_t>{0x42, 0x42}));
    EXPECT_TRUE(channel.IsConnected());

    Forget();
    EXPECT_EQ(channel.ReadPins(), 0x14u);
    EXPECT_EQ(Codes(), (std::vector<std::uint8_t>{0x31}));
    EXPECT_EQ(channel.CountDevices(), 1);
    EXPECT_TRUE(bridge.requests.size() == 1) << "counting costs no exchange";
}

}  // namespace
