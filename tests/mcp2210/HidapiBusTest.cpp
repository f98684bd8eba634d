#include "mcp2210/HidapiBus.h"

#include <gtest/gtest.h>

#include <string>

// No device is touched: ids that no bridge carries show the transport's own answers.
TEST(HidapiBus, AnAbsentDeviceIsCountedAsNoneAndItsOpenSaysWhy) {
    mcp2210::HidapiBus bus;
    EXPECT_EQ(bus.Count(0xFFFF, 0xFFFE), 0);
    std::string whyNot;
    EXPECT_EQ(bus.Open(0xFFFF, 0xFFFE, 0, &whyNot), nullptr);
    EXPECT_EQ(whyNot, "no bridge ffff:fffe at index 0 (0 attached)");
}

TEST(HidapiBus, AHidLibraryThatCannotStartIsNoBridgeWithItsReason) {
    mcp2210::HidapiBus bus([] { return -1; });
    EXPECT_NE(bus.InitFailure(), "");
    EXPECT_EQ(bus.Count(0x04D8, 0x00DE), 0);
    std::string whyNot;
    EXPECT_EQ(bus.Open(0x04D8, 0x00DE, 0, &whyNot), nullptr);
    EXPECT_EQ(whyNot, bus.InitFailure().English());
    // The window's Chinese words say it without hidapi's English ones.
    platform::Reason reason;
    EXPECT_EQ(bus.OpenWithReason(0x04D8, 0x00DE, 0, &reason), nullptr);
    EXPECT_EQ(reason, bus.InitFailure());
    EXPECT_EQ(reason.Chinese(), "USB HID库无法启动：无法连接任何接口板");
}
