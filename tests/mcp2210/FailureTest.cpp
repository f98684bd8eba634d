/*
 * Checks what the driver does after an exchange goes wrong. Some failures cost only the one call
 * and leave the handle usable, while a vanished bridge or a read error loses the device until it
 * is opened again. Each test opens the bridge first, which also clears the recorded traffic, then
 * spoils an exchange and looks at the return codes, requests and read timeouts that follow.
 */
#include <string>
#include <vector>

#include "tests/mcp2210/DriverFixture.h"

namespace {

using FailingDriver = DriverTest;

// A failed exchange of a pin read, then a pin read that must get its own answer.
TEST_F(FailingDriver, AFailedExchangeIsAFailureAndTheNextCommandStartsInStep) {
    struct Case {
        const char* name;
        ScriptedBridge::Reply reply;
    };
    // Low byte 0x04 differs from the model's 0x0014, so a second read that took this late report
    // for its own answer would be caught by its value.
    const Report stalePins = Bytes({{0, 0x31}, {4, 0x04}});
    const Case cases[] = {
        {"timeout, answer arrives late", ScriptedBridge::Late(stalePins)},
        {"timeout", ScriptedBridge::Timeout()},
        {"wrong echo", ScriptedBridge::Answer(Bytes({{0, 0x30}, {4, 0x04}}))},
        {"short read", ScriptedBridge::Short(stalePins, 20)},
        {"write refused", ScriptedBridge::WriteError()},
    };
    for (const Case& c : cases) {
        Open();
        model.pins = 0x0014;
        bridge.Script(c.reply);
        std::uint32_t pins = 0;
        EXPECT_LT(library.ReadPinValues(handle, &pins), 0) << c.name;
        EXPECT_EQ(library.ReadPinValues(handle, &pins), 0) << c.name;
        EXPECT_EQ(pins, 0x0014u) << c.name << ": not the stale answer";
        // Covers the reads of both calls, the failed one and the one after it.
        for (int timeout : bridge.readTimeouts) {
            EXPECT_LT(timeout, 1000) << c.name << ": a read never waits long";
        }
    }
}

TEST_F(FailingDriver, ALateAnswerIsDrainedWithoutWaitingBeforeTheNextCommand) {
    Open();
    bridge.Script(ScriptedBridge::Late(Bytes({{0, 0x31}, {4, 0x04}})));
    std::uint32_t pins = 0;
    EXPECT_LT(library.ReadPinValues(handle, &pins), 0);
    // The failed call waited once and gave up; it did not stay to collect the late report.
    ASSERT_EQ(bridge.readTimeouts.size(), 1u);
    EXPECT_GT(bridge.readTimeouts[0], 0);
    Forget();
    EXPECT_EQ(library.ReadPinValues(handle, &pins), 0);
    // Draining only reads, so the pin read is still a single request.
    EXPECT_EQ(bridge.requests.size(), 1u);
    // Two reads that do not wait (the stale report, then nothing), then the answer.
    ASSERT_EQ(bridge.readTimeouts.size(), 3u);
    EXPECT_EQ(bridge.readTimeouts[0], 0);
    EXPECT_EQ(bridge.readTimeouts[1], 0);
    EXPECT_GT(bridge.readTimeouts[2], 0);
}

TEST_F(FailingDriver, AVanishedBridgeFailsEveryLaterCallAndIsNoLongerCounted) {
    Open();
    bridge.Unplug();
    std::uint32_t pins = 0;
    EXPECT_LT(library.ReadPinValues(handle, &pins), 0);
    // The test never closes the handle: the driver did so itself when the read failed.
    EXPECT_EQ(bridge.events, (std::vector<std::string>{"open", "close"}));

    std::uint32_t rate = 64000, count = 2;
    const std::uint8_t tx[2] = {1, 2};
    std::uint8_t rx[2] = {};
    std::uint8_t release = 0, owner = 0, ready = 0;
    EXPECT_LT(library.Transfer(handle, tx, rx, &rate, &count, 1), 0);
    EXPECT_LT(library.ReadSpiStatus(handle, &release, &owner, &ready), 0);
    EXPECT_LT(ConfigureSpi(64000), 0);
    EXPECT_LT(library.WritePinDirections(handle, 0xFFFF), 0);
    EXPECT_EQ(library.CountBridges(Vid, Pid), 0);
}

TEST_F(FailingDriver, AReadErrorLosesTheDeviceEvenWhileItIsStillListed) {
    Open();
    bridge.Script(ScriptedBridge::ReadError());
    std::uint32_t pins = 0;
    EXPECT_LT(library.ReadPinValues(handle, &pins), 0);
    Forget();
    EXPECT_LT(library.ReadPinValues(handle, &pins), 0);
    // The second call fails without sending anything, because the device was already given up.
    EXPECT_TRUE(bridge.requests.empty());
    EXPECT_EQ(bridge.events.back(), "close");
    // Counting goes back to the bus, where a fresh open can find the bridge again.
    EXPECT_EQ(library.CountBridges(Vid, Pid), 1);
    EXPECT_EQ(bus.scans, 1);
    // Stores a new handle in the fixture, which the read below then uses.
    Open();
    EXPECT_EQ(library.ReadPinValues(handle, &pins), 0);
}

}  // namespace
