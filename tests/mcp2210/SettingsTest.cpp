/*
 * Drives the library against a scripted bridge and checks the exact reports it sends for key
 * parameters, pins and SPI settings, the values it hands back and the reasons it tells an
 * observer. A test shapes `model`, which stands for what the part stores and applies, then opens,
 * calls the library and compares `bridge.requests`, or the command codes alone. Open() leaves that
 * record empty and Forget() empties it again, so an expected list covers only the calls made
 * since. The library remembers things between calls, so tests that count told reasons case by case
 * build a fresh one for each case.
 */
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mcp2210/Errors.h"
#include "mcp2210/Mcp2210Library.h"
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
    // Ids go low byte first: 0x04D8 becomes 0xD8, 0x04 in bytes 4 and 5. The current goes in steps
    // of 2 mA, so 500 mA is 250 in byte 9.
    const Report asked = Bytes(
        {{0, 0x60}, {1, 0x30}, {4, 0xD8}, {5, 0x04}, {6, 0xDE}, {7, 0x00}, {8, 0x80}, {9, 250}});
    // 0x9F differs from 0x80 only in its low five bits, which do not count, so nothing is written.
    // 0x40 does count. Asking for wake-up adds 0x20, which turns 0x80 into 0xA0.
    const Case cases[] = {
        {"already stored", {0x04D8, 0x00DE, 0x80, 250}, 0, std::nullopt},
        {"don't-care bits set", {0x04D8, 0x00DE, 0x9F, 250}, 0, std::nullopt},
        {"factory current 100 mA", {0x04D8, 0x00DE, 0x80, 50}, 0, asked},
        {"self-powered", {0x04D8, 0x00DE, 0x40, 250}, 0, asked},
        {"other product id", {0x04D8, 0x00DF, 0x80, 250}, 0, asked},
        {"wake-up asked for",
         {0x04D8, 0x00DE, 0x80, 250},
         1,
         Bytes({{0, 0x60}, {1, 0x30}, {4, 0xD8}, {5, 0x04}, {6, 0xDE}, {8, 0xA0}, {9, 250}})},
    };
    for (const Case& c : cases) {
        // Set anew for each case, since the write expected in an earlier case changes what the
        // model stores.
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

// The answer to 0x61 names its part in byte 2: an answer about another part is no answer
// about the key parameters, and nothing is written on the strength of it.
TEST_F(SettingsDriver, AKeyParameterAnswerOfAnotherSubCommandIsRefusedAndNothingWritten) {
    model.keyParameters = {0x04D8, 0x00DE, 0x80, 50};  // would need a write
    Open();
    // Byte 2 says 0x20 where 0x30 was asked for, although bytes 12 and 13 hold the right vendor
    // id. A driver that looked at the values alone would take this for an answer.
    bridge.Script(ScriptedBridge::Answer(Bytes({{0, 0x61}, {2, 0x20}, {12, 0xD8}, {13, 0x04}})));
    EXPECT_EQ(library.WriteUsbKeyParameters(handle, Vid, Pid, 128, 0, 500), mcp2210::BadResponse);
    EXPECT_EQ(Codes(), (std::vector<std::uint8_t>{0x61}));
}

// The rates a bridge applies that the driver works with: the datasheet's 1,500 bit/s to
// 3 Mbit/s, with 1,464 bit/s below (a bridge rounds down), each near the rate asked for.
TEST(SoundSettings, TheBitRateLiesBetween1464BitPerSecondAnd3MbitPerSecond) {
    struct Case {
        std::uint32_t asked;
        std::uint32_t applied;
        bool usable;
    };
    // The rate may miss the one asked for only where the range forces it: 12,000,000 gives
    // 3,000,000, and 1,000 gives 1,464. Outside the range even an exact match fails, as 1,000 for
    // 1,000 does. 63,829 is 12 MHz / 188, rounded down.
    const Case cases[] = {
        {64000, 63829, true},        {3000000, 3000000, true},  {12000000, 3000000, true},
        {12000000, 12000000, false}, {3000001, 3000001, false}, {1500, 1464, true},
        {1000, 1464, true},          {1464, 1463, false},       {1000, 1000, false},
    };
    for (const Case& c : cases) {
        p::SpiSettings asked;
        asked.bitRate = c.asked;
        // A copy of what was asked, so that the rate is the only difference Usable() can judge.
        p::SpiSettings held = asked;
        held.bitRate = c.applied;
        EXPECT_EQ(mcp2210::Mcp2210Library::Usable(held, asked), c.usable)
            << c.asked << " -> " << c.applied;
    }
}

// The first connection finds 50 and writes 250. The later ones find 250 and must send the read
// alone, because a write at each connection would wear the part's memory.
TEST_F(SettingsDriver, ReconnectingNeverWearsTheNonVolatileMemory) {
    model.keyParameters = {0x04D8, 0x00DE, 0x80, 50};
    for (int connection = 0; connection < 3; ++connection) {
        Open();
        library.WriteUsbKeyParameters(handle, Vid, Pid, 128, 0, 500);
    }
    EXPECT_EQ(model.keyParameters, (p::UsbKeyParameters{0x04D8, 0x00DE, 0x80, 250}));
    EXPECT_EQ(Codes(), (std::vector<std::uint8_t>{0x61})) << "the last connection only reads";
}

// The model takes the write but goes on answering the old values. Comparing stored with wanted
// values would then ask for a write at every connection, so the library has to remember that it
// has already tried.
TEST_F(SettingsDriver, APartThatForgetsKeyParametersIsWrittenOnceNotAtEveryConnection) {
    model.keepsKeyParameters = false;
    model.keyParameters = {0x04D8, 0x00DE, 0x80, 50};
    int writes = 0;
    for (int connection = 0; connection < 3; ++connection) {
        Open();
        const std::int32_t result = library.WriteUsbKeyParameters(handle, Vid, Pid, 128, 0, 500);
        // The record starts anew with each Open(), so adding up over the connections counts each
        // write once.
        for (const Report& request : bridge.requests) {
            writes += request[0] == 0x60 ? 1 : 0;
        }
        // From the second connection on the values still differ after a write, and the call has to
        // report that instead of writing again.
        if (connection > 0) {
            EXPECT_LT(result, 0) << "the values did not stick";
        }
    }
    EXPECT_EQ(writes, 1);
}

// Selectors 0 and 1 must give the same 0x21 report. The nine roles fill bytes 4 to 12, and both
// 0xFFFF words are cut to the nine pins, 0x01FF, sent as 0xFF, 0x01.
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
    // The directions are cut to nine bits as well. The 0x33 that follows is how the driver learns
    // whether the pins took them.
    EXPECT_EQ(library.WritePinDirections(handle, 0xFFFF), 0);
    EXPECT_EQ(bridge.requests,
              (std::vector<Report>{Bytes({{0, 0x32}, {4, 0xFF}, {5, 0x01}}), Bytes({{0, 0x33}})}))
        << "the directions are read back";
}

TEST_F(SettingsDriver, PinValuesFormTheNineBitWord) {
    Open();
    // Bytes 4 and 5 form 0xFF10, low byte first. Only bit 0 of the high byte belongs to a pin, so
    // the result is 0x0110 and the other seven bits are dropped.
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
    // One step is 100 us, and a part of a step counts as a whole one, so a delay is never shorter
    // than asked: 101 us becomes 2 steps and is handed back as 200 us.
    const Case cases[] = {{0, 0}, {1, 1}, {100, 1}, {101, 2}, {300, 3}};
    Open();
    for (const Case& c : cases) {
        Forget();
        // Each position gets its own value so a swap of the three shows.
        std::uint32_t rate = 64000, idle = 0x1FF, active = 0x1FC, bpt = 2;
        // With 101 us the three delays are 101, 201 and 301 us, sent as 2, 3 and 4 steps in bytes
        // 12, 14 and 16. The call overwrites these variables with the applied values, so they are
        // set again for each case.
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
    // Makes the applied rate differ from the one asked for: 64000 - 170 = 63830. A driver that
    // handed back its own request would fail the checks below.
    model.applyRate = [](std::uint32_t rate) { return rate - 170; };
    Open();
    std::uint32_t rate = 64000, idle = 0xFFFF, active = 0xFFFC, d1 = 300, d2 = 0, d3 = 0;
    std::uint32_t bpt = 0;  // nothing transferred yet
    std::uint8_t mode = 3;
    ASSERT_EQ(
        library.WriteSpiSettings(handle, 1, &rate, &idle, &active, &d1, &d2, &d3, &bpt, &mode), 0);
    // 64000 is 0xFA00, so byte 5 holds 0xFA and byte 4 is zero. The pin words are cut to nine
    // bits, and byte 18 carries 1 although 0 bytes per transfer were passed in.
    EXPECT_EQ(bridge.requests, std::vector<Report>{Bytes({{0, 0x40},
                                                          {5, 0xFA},
                                                          {8, 0xFF},
                                                          {9, 0x01},
                                                          {10, 0xFC},
                                                          {11, 0x01},
                                                          {12, 3},
                                                          {18, 1},
                                                          {20, 3}})});
    // The arguments are in-out: the caller gets the applied rate, the pin words as cut to nine
    // bits and the byte count raised from 0 to 1.
    EXPECT_EQ(rate, 63830u);
    EXPECT_EQ(idle, 0x01FFu);
    EXPECT_EQ(active, 0x01FCu);
    EXPECT_EQ(d1, 300u);
    EXPECT_EQ(bpt, 1u);
    EXPECT_EQ(mode, 3);
}

TEST_F(SettingsDriver, TheSettingsTheBridgeHoldsDecideWhenItsAnswerIsNotTheRequest) {
    struct Case {
        const char* name;
        // Makes the bridge's answer to 0x40 from the request and from the settings held before it,
        // among others. Null leaves the model's usual answer, the applied settings.
        std::function<p::SpiSettings(const Report&, const p::SpiSettings&, const p::SpiSettings&)>
            echo;
        std::vector<std::uint8_t> codes;  // of the first two-byte transfer
        std::uint32_t rate;               // the applied rate, as the driver hands it back
        bool told;
    };
    // An answer showing the applied settings is taken as it is. After the other three the driver
    // reads the settings with 0x41 and goes by those, so the rate handed back is 63830 in every
    // case.
    const Case cases[] = {
        {"the applied settings, rate rounded", nullptr, {0x40, 0x42, 0x42}, 63830, false},
        {"the settings from before the command",
         [](const Report&, const p::SpiSettings& before, const p::SpiSettings&) { return before; },
         {0x40, 0x41, 0x42, 0x42},
         63830,
         true},
        {"the request, rate unrounded",
         [](const Report& request, const p::SpiSettings&, const p::SpiSettings&) {
             return p::DecodeSpiSettings(request);
         },
         {0x40, 0x41, 0x42, 0x42},
         63830,   // an answer that repeats the request says nothing of the rate applied
         false},  // and is not told: it is one of the two kinds a bridge may give
        {"zeros",
         [](const Report&, const p::SpiSettings&, const p::SpiSettings&) {
             // An empty report decodes to a rate of 0, which is neither the applied settings nor a
             // repeat of the request.
             return p::DecodeSpiSettings(Report{});
         },
         {0x40, 0x41, 0x42, 0x42},
         63830,
         true},
    };
    model.applyRate = [](std::uint32_t rate) { return rate - 170; };
    for (const Case& c : cases) {
        model.echo = c.echo;
        std::vector<std::string> told;
        mcp2210::Mcp2210Library fresh{bus, board::BoardWiring{}};  // nothing told yet
        fresh.SetReasonObserver([&](const std::string& reason) { told.push_back(reason); });
        handle = fresh.OpenByIndex(Vid, Pid, 0, nullptr, nullptr);
        // Drops whatever opening sent, so that Codes() shows the transfer alone.
        Forget();
        std::uint32_t rate = 64000, count = 2;
        std::vector<std::uint8_t> tx{0x1b, 0x27}, rx(2);
        ASSERT_EQ(fresh.Transfer(handle, tx.data(), rx.data(), &rate, &count, 1), 0) << c.name;
        EXPECT_EQ(Codes(), c.codes) << c.name;
        // The complement of the bytes sent (0x1b gives 0xE4), which shows that they came from the
        // bridge and not from the send buffer.
        EXPECT_EQ(rx, (std::vector<std::uint8_t>{0xE4, 0xD8})) << c.name;
        EXPECT_EQ(rate, c.rate) << c.name;
        // Another change of the settings is not told again.
        count = 1;
        // `rate` now carries the applied rate from the first call, and the count and the last
        // argument differ too.
        ASSERT_EQ(fresh.Transfer(handle, tx.data(), rx.data(), &rate, &count, 2), 0) << c.name;
        // Stops the test before `told[0]` is read from an empty list.
        ASSERT_EQ(told.size(), c.told ? 1u : 0u) << c.name;
        if (c.told) {
            EXPECT_NE(told[0].find("holds 63830 bit/s"), std::string::npos) << told[0];
        }
    }
}

TEST_F(SettingsDriver, SettingsNoSoundWaitFollowsFromFailTheConfigurationAndAreToldOnce) {
    struct Case {
        const char* name;
        std::uint32_t rate;   // applied when 64000 is asked for
        std::uint16_t delay;  // the delay before the first byte applied, 3 asked for
        bool usable;
    };
    // The limit on a slow rate lies between the 4 per cent that passes (61440) and the 10 per cent
    // that fails (57600). A delay of 65535 steps would be over 6.5 s before the first byte, and 1
    // step is only 100 us of the 300 us asked for.
    const Case cases[] = {
        {"as asked", 64000, 3, true},
        {"4 per cent slower", 61440, 3, true},
        {"1 bit/s", 1, 3, false},
        {"below the bridge's range", 1499, 3, false},
        {"above the bridge's range", 12000001, 3, false},
        {"10 per cent slower", 57600, 3, false},
        {"the longest delay", 64000, 65535, false},
        {"a shorter delay", 64000, 1, false},
    };
    for (const Case& c : cases) {
        // What the bridge answers is what it holds.
        model.applyRate = [&](std::uint32_t) { return c.rate; };
        model.adjust = [&](p::SpiSettings& applied) { applied.csToDataDelay = c.delay; };
        mcp2210::Mcp2210Library fresh{bus, board::BoardWiring{}};
        int told = 0;
        fresh.SetReasonObserver([&](const std::string&) { ++told; });
        handle = fresh.OpenByIndex(Vid, Pid, 0, nullptr, nullptr);
        // The values are set again for each attempt because the call can write applied ones back.
        // Both attempts must end alike: a first failure must not let the second one through.
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::uint32_t rate = 64000, idle = 0x1FF, active = 0x1FC, d1 = 300, d2 = 0, d3 = 0;
            std::uint32_t bpt = 2;
            std::uint8_t mode = 3;
            const std::int32_t set = fresh.WriteSpiSettings(handle, 1, &rate, &idle, &active, &d1,
                                                            &d2, &d3, &bpt, &mode);
            std::uint32_t count = 2;
            std::vector<std::uint8_t> tx{0x1b, 0x27}, rx(2);
            // Transfer has to refuse by itself, even though the caller went on after a failed
            // configuration.
            const std::int32_t sent =
                fresh.Transfer(handle, tx.data(), rx.data(), &rate, &count, 1);
            EXPECT_EQ(set == 0, c.usable) << c.name;
            EXPECT_EQ(sent == 0, c.usable) << c.name;
        }
        // Four calls fail in an unusable case, two in each attempt, but the observer hears of it
        // once.
        EXPECT_EQ(told, c.usable ? 0 : 1) << c.name;
    }
}

TEST_F(SettingsDriver, KeyLinesThatAreNotInputsAfterSettingThemAreToldOnce) {
    std::vector<std::string> told;
    library.SetReasonObserver([&](const std::string& reason) { told.push_back(reason); });
    Open();
    model.stuckOutputs = 0x0004;  // GP2 stays an output
    EXPECT_EQ(library.WritePinDirections(handle, 0xFFFF), 0) << "the display still works";
    EXPECT_EQ(library.WritePinDirections(handle, 0xFFFF), 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("GP2 and GP4"), std::string::npos) << told[0];
    // The nine directions as read back: 0x1FF without bit 2, the stuck GP2, is 0x1FB.
    EXPECT_NE(told[0].find("0x1fb"), std::string::npos) << told[0];

    // Right again, then wrong again: told anew.
    model.stuckOutputs = 0;
    // Reading back the right directions ends the first fault, so the next one, now on GP4
    // (0x0010), counts as new.
    EXPECT_EQ(library.WritePinDirections(handle, 0xFFFF), 0);
    model.stuckOutputs = 0x0010;
    EXPECT_EQ(library.WritePinDirections(handle, 0xFFFF), 0);
    EXPECT_EQ(told.size(), 2u);
}

TEST_F(SettingsDriver, StatusIsAnsweredWithoutAnExchangeUntilTheBridgeIsGone) {
    Open();
    // 0xAA is none of the expected values, so an output the call left untouched would show.
    std::uint8_t release = 0xAA, owner = 0xAA, ready = 0xAA;
    EXPECT_EQ(library.ReadSpiStatus(handle, &release, &owner, &ready), 0);
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(release, 0x01);  // what the bridge said when it was opened
    EXPECT_EQ(owner, 0x01);
    EXPECT_TRUE(bridge.requests.empty());

    // With no report sent, the loss has to come from asking the system whether the device is still
    // attached.
    bridge.Unplug();
    EXPECT_LT(library.ReadSpiStatus(handle, &release, &owner, &ready), 0);
    EXPECT_TRUE(bridge.requests.empty());
}

// The status poll runs before and after every transfer; the system is asked whether the
// bridge is still attached except right after a transfer it has just answered.
TEST_F(SettingsDriver, StatusAsksTheSystemExceptRightAfterAnAnsweredTransfer) {
    struct Case {
        const char* name;
        std::vector<std::function<std::int32_t()>> calls;  // what comes before the polls
        int checksAtFirstPoll;
    };
    std::uint32_t rate = 64000, pins = 0;
    std::vector<std::uint8_t> rx;
    const auto transfer = [&] { return Send({0x1b, 0x27}, 1, rate, rx); };
    const auto pinRead = [&] { return library.ReadPinValues(handle, &pins); };
    // Turns the expected failure into 0, so that the loop below can ask for 0 from every step.
    const auto failedTransfer = [&] {
        bridge.Script(ScriptedBridge::Timeout());
        return Send({0x1b, 0x27}, 1, rate, rx) < 0 ? 0 : -1;
    };
    // Only the latest exchange counts: a pin read or a failed transfer after a good one takes away
    // its effect, and the poll asks the system again.
    const Case cases[] = {
        {"a transfer", {transfer}, 0},
        {"two transfers", {transfer, transfer}, 0},
        {"a pin read", {pinRead}, 1},
        {"a transfer, then a pin read", {transfer, pinRead}, 1},
        {"a transfer that failed", {transfer, failedTransfer}, 1},
    };
    std::uint8_t release = 0, owner = 0, ready = 0;
    for (const Case& c : cases) {
        Open();
        for (const auto& call : c.calls) {
            ASSERT_EQ(call(), 0) << c.name;
        }
        // The counter runs on through opening and the calls above, so only its growth from here is
        // compared.
        const int checks = bridge.attachedChecks;
        EXPECT_EQ(library.ReadSpiStatus(handle, &release, &owner, &ready), 0) << c.name;
        EXPECT_EQ(bridge.attachedChecks - checks, c.checksAtFirstPoll) << c.name;
        EXPECT_EQ(library.ReadSpiStatus(handle, &release, &owner, &ready), 0) << c.name;
        EXPECT_EQ(bridge.attachedChecks - checks, c.checksAtFirstPoll + 1)
            << c.name << ": a second poll asks again";
    }
}

// An answered transfer vouches for the bridge for one poll only, so a loss right after it shows
// one poll late, at the second.
TEST_F(SettingsDriver, ABridgeGoneRightAfterATransferFailsTheSecondPoll) {
    Open();
    std::uint8_t release = 0, owner = 0, ready = 0;
    std::uint32_t rate = 64000;
    std::vector<std::uint8_t> rx;
    ASSERT_EQ(Send({0x1b, 0x27}, 1, rate, rx), 0);
    bridge.Unplug();
    EXPECT_EQ(library.ReadSpiStatus(handle, &release, &owner, &ready), 0)
        << "as the transfer just answered said";
    EXPECT_LT(library.ReadSpiStatus(handle, &release, &owner, &ready), 0);
}

// Here an exchange comes between the loss and the poll. It fails, and with that the transfer's
// word is gone, so the first poll fails already.
TEST_F(SettingsDriver, ABridgeGoneRightAfterATransferFailsTheNextExchange) {
    Open();
    std::uint8_t release = 0, owner = 0, ready = 0;
    std::uint32_t rate = 64000, pins = 0;
    std::vector<std::uint8_t> rx;
    ASSERT_EQ(Send({0x1b, 0x27}, 1, rate, rx), 0);
    bridge.Unplug();
    EXPECT_LT(library.ReadPinValues(handle, &pins), 0) << "the exchange finds it gone";
    EXPECT_LT(library.ReadSpiStatus(handle, &release, &owner, &ready), 0);
}

}  // namespace
