#include <optional>
#include <vector>

#include "tests/mcp2210/DriverFixture.h"

namespace {

using SettingsDriver = DriverTest;
namespace p = mcp2210::protocol;

TEST_F(SettingsDriver, KeyParametersAreWrittenOnlyWhenTheStoredOnesDiffer) {
    struct Case {
        const char* name;
        p::UsbKeyParameters stored;
        std::uint8_t remoteWakeUp;
        std::optional<Report> write;  // the 0x60 expected after the 0x61, if any
    };
    const Report asked = Bytes(
        {{0, 0x60}, {1, 0x30}, {4, 0xD8}, {5, 0x04}, {6, 0xDE}, {7, 0x00}, {8, 0x80}, {9, 250}});
    const Case cases[] = {
        {"already stored", {0x04D8, 0x00DE, 0x80, 250}, 0, std::nullopt},
        {"factory current 100 mA", {0x04D8, 0x00DE, 0x80, 50}, 0, asked},
        {"self-powered", {0x04D8, 0x00DE, 0x40, 250}, 0, asked},
        {"other product id", {0x04D8, 0x00DF, 0x80, 250}, 0, asked},
        {"wake-up asked for",
         {0x04D8, 0x00DE, 0x80, 250},
         1,
         Bytes({{0, 0x60}, {1, 0x30}, {4, 0xD8}, {5, 0x04}, {6, 0xDE}, {8, 0xA0}, {9, 250}})},
    };
    for (const Case& c : cases) {
        model.keyParameters = c.stored;
        Open();
        EXPECT_EQ(library.WriteUsbKeyParameters(handle, Vid, Pid, 128, c.remoteWakeUp, 500), 0)
            << c.name;
        std::vector<Report> expected{Bytes({{0, 0x61}, {1, 0x30}})};
        if (c.write) {
            expected.push_back(*c.write);
        }
        EXPECT_EQ(bridge.requests, expected) << c.name;
    }
}

TEST_F(SettingsDriver, ReconnectingNeverWearsTheNonVolatileMemory) {
    model.keyParameters = {0x04D8, 0x00DE, 0x80, 50};
    for (int connection = 0; connection < 3; ++connection) {
        Open();
        library.WriteUsbKeyParameters(handle, Vid, Pid, 128, 0, 500);
    }
    EXPECT_EQ(model.keyParameters, (p::UsbKeyParameters{0x04D8, 0x00DE, 0x80, 250}));
    EXPECT_EQ(Codes(), (std::vector<std::uint8_t>{0x61})) << "the last connection only reads";
}

TEST_F(SettingsDriver, APartThatForgetsKeyParametersIsWrittenOnceNotAtEveryConnection) {
    model.keepsKeyParameters = false;
    model.keyParameters = {0x04D8, 0x00DE, 0x80, 50};
    int writes = 0;
    for (int connection = 0; connection < 3; ++connection) {
        Open();
        const std::int32_t result = library.WriteUsbKeyParameters(handle, Vid, Pid, 128, 0, 500);
        for (const Report& request : bridge.requests) {
            writes += request[0] == 0x60 ? 1 : 0;
        }
        if (connection > 0) {
            EXPECT_LT(result, 0) << "the values did not stick";
        }
    }
    EXPECT_EQ(writes, 1);
}

TEST_F(SettingsDriver, PinConfigurationGoesToTheCurrentSettingsWhateverTheSelector) {
    const std::uint8_t roles[9] = {1, 1, 0, 2, 0, 0, 0, 0, 0};
    const Report expected = Bytes({{0, 0x21},
                                   {4, 1},
                                   {5, 1},
                                   {7, 2},
                                   {13, 0xFF},
                                   {14, 0x01},
                                   {15, 0xFF},
                                   {16, 0x01},
                                   {17, 0x01}});
    Open();
    for (std::uint8_t selector : {0, 1}) {
        Forget();
        EXPECT_EQ(library.WritePinConfiguration(handle, selector, roles, 0xFFFF, 0xFFFF, 0, 0, 1),
                  0);
        EXPECT_EQ(bridge.requests, std::vector<Report>{expected}) << int(selector);
    }
    Forget();
    EXPECT_EQ(library.WritePinDirections(handle, 0xFFFF), 0);
    EXPECT_EQ(bridge.requests, std::vector<Report>{Bytes({{0, 0x32}, {4, 0xFF}, {5, 0x01}})});
}

TEST_F(SettingsDriver, PinValuesFormTheNineBitWord) {
    Open();
    bridge.Script(ScriptedBridge::Answer(Bytes({{0, 0x31}, {4, 0x10}, {5, 0xFF}})));
    std::uint32_t pins = 0;
    EXPECT_EQ(library.ReadPinValues(handle, &pins), 0);
    EXPECT_EQ(pins, 0x0110u);
    EXPECT_EQ(bridge.requests, std::vector<Report>{Bytes({{0, 0x31}})});
}

TEST_F(SettingsDriver, DelaysRoundUpToWholeStepsAndComeBackInMicroseconds) {
    struct Case {
        std::uint32_t us;
        std::uint8_t steps;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {100, 1}, {101, 2}, {300, 3}};
    Open();
    for (const Case& c : cases) {
        Forget();
        // Each position gets its own value so a swap of the three shows.
        std::uint32_t rate = 64000, idle = 0x1FF, active = 0x1FC, bpt = 2;
        std::uint32_t csToData = c.us, dataToCs = c.us + 100, between = c.us + 200;
        std::uint8_t mode = 3;
        ASSERT_EQ(library.WriteSpiSettings(handle, 1, &rate, &idle, &active, &csToData, &dataToCs,
                                           &between, &bpt, &mode),
                  0);
        ASSERT_EQ(bridge.requests.size(), 1u);
        const Report& sent = bridge.requests[0];
        EXPECT_EQ(sent[12], c.steps) << c.us;
        EXPECT_EQ(sent[14], c.steps + 1) << c.us;
        EXPECT_EQ(sent[16], c.steps + 2) << c.us;
        EXPECT_EQ(csToData, c.steps * 100u) << c.us;
        EXPECT_EQ(dataToCs, (c.steps + 1) * 100u) << c.us;
        EXPECT_EQ(between, (c.steps + 2) * 100u) << c.us;
    }
}

TEST_F(SettingsDriver, AppliedSpiSettingsAreWrittenBackAndNothingIsLeftAtZeroBytes) {
    model.applyRate = [](std::uint32_t rate) { return rate - 170; };
    Open();
    std::uint32_t rate = 64000, idle = 0xFFFF, active = 0xFFFC, d1 = 300, d2 = 0, d3 = 0;
    std::uint32_t bpt = 0;  // nothing transferred yet
    std::uint8_t mode = 3;
    ASSERT_EQ(
        library.WriteSpiSettings(handle, 1, &rate, &idle, &active, &d1, &d2, &d3, &bpt, &mode), 0);
    EXPECT_EQ(bridge.requests, std::vector<Report>{Bytes({{0, 0x40},
                                                          {5, 0xFA},
                                                          {8, 0xFF},
                                                          {9, 0x01},
                                                          {10, 0xFC},
                                                          {11, 0x01},
                                                          {12, 3},
                                                          {18, 1},
                                                          {20, 3}})});
    EXPECT_EQ(rate, 63830u);
    EXPECT_EQ(idle, 0x01FFu);
    EXPECT_EQ(active, 0x01FCu);
    EXPECT_EQ(d1, 300u);
    EXPECT_EQ(bpt, 1u);
    EXPECT_EQ(mode, 3);
}

TEST_F(SettingsDriver, StatusIsAnsweredWithoutAnExchangeUntilTheBridgeIsGone) {
    Open();
    std::uint8_t release = 0xAA, owner = 0xAA, ready = 0xAA;
    EXPECT_EQ(library.ReadSpiStatus(handle, &release, &owner, &ready), 0);
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(release, 0x01);  // what the bridge said when it was opened
    EXPECT_EQ(owner, 0x01);
    EXPECT_TRUE(bridge.requests.empty());

    bridge.Unplug();
    EXPECT_LT(library.ReadSpiStatus(handle, &release, &owner, &ready), 0);
    EXPECT_TRUE(bridge.requests.empty());
}

}  // namespace
