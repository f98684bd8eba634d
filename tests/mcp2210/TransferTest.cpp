/*
 * Checks the exact reports an SPI transfer sends and the bytes it hands back, against a model of
 * the bridge that replies with the inverse of what it was sent. Most tests run one good transfer
 * to make the settings current, then call Forget() so that bridge.requests holds just the reports
 * of the call under test. Answers queued with Script() are used before the model's, while setting
 * a responder replaces the model until Serve() puts it back.
 */
#include <vector>

#include "mcp2210/ReportChannel.h"
#include "mcp2210/TransferLoop.h"
#include "tests/mcp2210/DriverFixture.h"

namespace {

namespace p = mcp2210::protocol;

class TransferDriver : public DriverTest {
  protected:
    // The requests from opening and configuring are dropped here. A test's first transfer still
    // sends settings of its own, because its framing differs from the configured one.
    void SetUp() override {
        DriverTest::SetUp();
        Open();
        ASSERT_EQ(ConfigureSpi(64000), 0);
        Forget();
    }

    // The settings a transfer of `count` bytes on `csMask` must make current, after the
    // connection's settings (300 us before the first byte, mode 3).
    static Report SettingsFor(std::uint32_t rate, std::uint16_t count, std::uint16_t activeCs) {
        // Multi-byte fields go low byte first: 64000 is 0xFA00, so bytes 4 to 6 are 0x00, 0xFA,
        // 0x00. Byte 7, the top of the rate, stays zero, which suits rates below 2^24. Byte 12
        // counts the delay in steps of 100 us.
        return Bytes({{0, 0x40},
                      {4, static_cast<std::uint8_t>(rate)},
                      {5, static_cast<std::uint8_t>(rate >> 8)},
                      {6, static_cast<std::uint8_t>(rate >> 16)},
                      {8, 0xFF},
                      {9, 0x01},
                      {10, static_cast<std::uint8_t>(activeCs)},
                      {11, static_cast<std::uint8_t>(activeCs >> 8)},
                      {12, 3},
                      {18, static_cast<std::uint8_t>(count)},
                      {19, static_cast<std::uint8_t>(count >> 8)},
                      {20, 3}});
    }

    // Consecutive values from 0x10 make a lost, repeated or swapped byte show up; they stay
    // distinct up to 256 bytes.
    static std::vector<std::uint8_t> Numbered(std::size_t count) {
        std::vector<std::uint8_t> bytes(count);
        for (std::size_t i = 0; i < count; ++i) {
            bytes[i] = static_cast<std::uint8_t>(0x10 + i);
        }
        return bytes;
    }

    static std::vector<std::uint8_t> Inverted(const std::vector<std::uint8_t>& bytes) {
        std::vector<std::uint8_t> inverted;
        for (std::uint8_t b : bytes) {
            // The operator works on a promoted int, so the cast keeps the low eight bits: 0x1b
            // becomes 0xE4.
            inverted.push_back(static_cast<std::uint8_t>(~b));
        }
        return inverted;
    }

    std::vector<std::uint8_t> rx;
};

TEST_F(TransferDriver, FirstTransferSetsItsFramingThenTwoExchangesMoveTheBytes) {
    std::uint32_t rate = 64000;
    ASSERT_EQ(Send({0x1b, 0x27}, 1, rate, rx), 0);
    const std::vector<Report> expected = {
        SettingsFor(64000, 2, 0x01FE),  // only pin 0 drops
        Bytes({{0, 0x42}, {1, 2}, {4, 0x1b}, {5, 0x27}}),
        Bytes({{0, 0x42}}),
    };
    EXPECT_EQ(bridge.requests, expected);
    EXPECT_EQ(rx, (std::vector<std::uint8_t>{0xE4, 0xD8}));
}

TEST_F(TransferDriver, ReceivedBytesArriveOnePacketLate) {
    struct Case {
        std::size_t count;
    };
    for (const Case c : {Case{2}, Case{16}}) {
        std::uint32_t rate = 64000;
        const std::vector<std::uint8_t> tx = Numbered(c.count);
        ASSERT_EQ(Send(tx, 2, rate, rx), 0);  // makes the settings current
        Forget();
        const std::vector<std::uint8_t> reply = Inverted(tx);
        // The first answer says the engine has started and brings no bytes; the second brings all
        // of them with the finished status 0x10. That is why an empty request has to follow the
        // data.
        bridge.Script(ScriptedBridge::Answer(Bytes({{0, 0x42}, {3, 0x20}})));
        bridge.Script(ScriptedBridge::Answer(
            Bytes({{0, 0x42}, {2, static_cast<std::uint8_t>(c.count)}, {3, 0x10}}, reply, 4)));
        ASSERT_EQ(Send(tx, 2, rate, rx), 0) << c.count;
        const std::vector<Report> expected = {
            Bytes({{0, 0x42}, {1, static_cast<std::uint8_t>(c.count)}}, tx, 4),
            Bytes({{0, 0x42}}),
        };
        EXPECT_EQ(bridge.requests, expected) << c.count << " bytes: two exchanges";
        EXPECT_EQ(rx, reply) << c.count;
    }
}

TEST_F(TransferDriver, ATransferEndsOnlyWhenTheEngineHasReleasedTheChipSelect) {
    std::uint32_t rate = 64000;
    ASSERT_EQ(Send({1, 2}, 1, rate, rx), 0);
    Forget();
    bridge.Script(ScriptedBridge::Answer(Bytes({{0, 0x42}, {3, 0x20}})));
    // Both bytes have arrived here, but the status is 0x30 and not the finished 0x10. A loop that
    // stopped at the byte count would return too early, so one more empty request has to see 0x10.
    bridge.Script(ScriptedBridge::Answer(Bytes({{0, 0x42}, {2, 2}, {3, 0x30}}, {0xE4, 0xD8}, 4)));
    bridge.Script(ScriptedBridge::Answer(Bytes({{0, 0x42}, {3, 0x10}})));
    ASSERT_EQ(Send({0x1b, 0x27}, 1, rate, rx), 0);
    EXPECT_EQ(Codes(), (std::vector<std::uint8_t>{0x42, 0x42, 0x42}));
    EXPECT_EQ(bridge.requests[2], Bytes({{0, 0x42}}));
    EXPECT_EQ(rx, (std::vector<std::uint8_t>{0xE4, 0xD8}));
}

TEST_F(TransferDriver, SettingsAreSentOnlyWhenRateCountOrChipSelectsChange) {
    // One rate is rounded so that the asked-for and applied values differ. The driver writes 71998
    // back through the rate argument, and the last two steps pass each value without causing new
    // settings.
    model.applyRate = [](std::uint32_t rate) { return rate == 72000 ? 71998u : rate; };
    struct Step {
        const char* name;
        std::uint32_t rate;
        std::size_t count;
        std::uint32_t csMask;
        bool sendsSettings;
        std::uint16_t activeCs;
    };
    const Step steps[] = {
        {"first", 64000, 2, 1, true, 0x01FE},
        {"same again", 64000, 2, 1, false, 0},
        {"longer", 64000, 16, 1, true, 0x01FE},
        {"other port", 64000, 16, 2, true, 0x01FD},
        {"same again", 64000, 16, 2, false, 0},
        {"new rate", 72000, 16, 2, true, 0x01FD},
        {"applied rate passed back", 71998, 16, 2, false, 0},
        {"asked-for rate passed again", 72000, 16, 2, false, 0},
    };
    // The order of the steps matters, as each is judged against the settings the earlier ones left
    // current.
    for (const Step& step : steps) {
        Forget();
        std::uint32_t rate = step.rate;
        ASSERT_EQ(Send(Numbered(step.count), step.csMask, rate, rx), 0) << step.name;
        ASSERT_FALSE(bridge.requests.empty());
        if (step.sendsSettings) {
            EXPECT_EQ(bridge.requests[0],
                      SettingsFor(step.rate, static_cast<std::uint16_t>(step.count), step.activeCs))
                << step.name;
            EXPECT_EQ(bridge.requests.size(), 3u) << step.name;
        } else {
            EXPECT_EQ(Codes(), (std::vector<std::uint8_t>{0x42, 0x42})) << step.name;
        }
        // This holds for the last step too, where no settings are sent, so the driver has to
        // remember the applied rate.
        EXPECT_EQ(rate, step.rate == 72000 ? 71998u : step.rate) << step.name;
    }
}

TEST_F(TransferDriver, MoreThanSixtyBytesGoInPacketsOfAtMostSixty) {
    std::uint32_t rate = 64000;
    const std::vector<std::uint8_t> tx = Numbered(64);
    // Four header bytes leave 60 of a 64-byte report for data, so the bytes go as 60 and 4, and an
    // empty packet fetches what is still outstanding.
    ASSERT_EQ(Send(tx, 1, rate, rx), 0);
    const std::vector<Report> expected = {
        SettingsFor(64000, 64, 0x01FE),
        Bytes({{0, 0x42}, {1, 60}}, std::vector<std::uint8_t>(tx.begin(), tx.begin() + 60), 4),
        Bytes({{0, 0x42}, {1, 4}}, std::vector<std::uint8_t>(tx.begin() + 60, tx.end()), 4),
        Bytes({{0, 0x42}}),
    };
    EXPECT_EQ(bridge.requests, expected);
    EXPECT_EQ(rx, Inverted(tx));
    EXPECT_EQ(model.clockedOut, tx);
}

TEST_F(TransferDriver, APacketAnsweredBusyIsSentAgain) {
    std::uint32_t rate = 64000;
    ASSERT_EQ(Send({1, 2}, 1, rate, rx), 0);
    Forget();
    // Just one busy answer is queued, so the resend reaches the model. The same bytes must go
    // again, without moving on through the data.
    bridge.Script(ScriptedBridge::Answer(Bytes({{0, 0x42}, {1, 0xF8}})));
    ASSERT_EQ(Send({0x1b, 0x27}, 1, rate, rx), 0);
    const Report packet = Bytes({{0, 0x42}, {1, 2}, {4, 0x1b}, {5, 0x27}});
    EXPECT_EQ(bridge.requests, (std::vector<Report>{packet, packet, Bytes({{0, 0x42}})}));
    EXPECT_EQ(rx, (std::vector<std::uint8_t>{0xE4, 0xD8}));
}

TEST_F(TransferDriver, ABridgeThatStaysBusyFailsAfterBoundedRetriesAndIsCancelledAfter) {
    std::uint32_t rate = 64000;
    ASSERT_EQ(Send({1, 2}, 1, rate, rx), 0);
    Forget();
    bridge.responder = [](const Report& request) {
        Report busy{};
        busy[0] = request[0];
        busy[1] = 0xF8;
        return ScriptedBridge::Answer(busy);
    };
    EXPECT_LT(Send({0x1b, 0x27}, 1, rate, rx), 0);
    EXPECT_EQ(bridge.requests.size(),
              static_cast<std::size_t>(mcp2210::ReportChannel::MaxBusyRetries) + 1);

    // The engine may hold a half-done transfer: the next command clears it first.
    model.Serve(bridge);
    Forget();
    std::uint32_t pins = 0;
    EXPECT_EQ(library.ReadPinValues(handle, &pins), 0);
    // 0x11 cancels the transfer and 0x31 reads the pins. The cancel belongs to the next command,
    // not to the failing call, whose request count above has no room for it.
    EXPECT_EQ(Codes(), (std::vector<std::uint8_t>{0x11, 0x31}));
}

TEST_F(TransferDriver, AnEngineThatNeverFinishesFailsAfterBoundedPolls) {
    std::uint32_t rate = 64000;
    ASSERT_EQ(Send({1, 2}, 1, rate, rx), 0);
    Forget();
    bridge.responder = [](const Report& request) {
        Report running{};
        running[0] = request[0];
        running[3] = 0x20;  // started, nothing received, forever
        return ScriptedBridge::Answer(running);
    };
    EXPECT_LT(Send({0x1b, 0x27}, 1, rate, rx), 0);
    // One packet with the bytes, then MaxIdlePolls more requests. The status in byte 1 stays 0, so
    // it is the poll limit and not the busy limit that ends the loop.
    EXPECT_EQ(bridge.requests.size(), static_cast<std::size_t>(mcp2210::MaxIdlePolls) + 1);
}

TEST_F(TransferDriver, AnErrorStatusFailsAtOnce) {
    for (std::uint8_t status : {0xF7, 0xF9, 0xFB}) {
        std::uint32_t rate = 64000;
        // A good transfer before each status takes up whatever the failed round before it left to
        // be sent, so the list after Forget() starts with the packet itself.
        ASSERT_EQ(Send({1, 2}, 1, rate, rx), 0);
        Forget();
        bridge.Script(ScriptedBridge::Answer(Bytes({{0, 0x42}, {1, status}})));
        EXPECT_LT(Send({0x1b, 0x27}, 1, rate, rx), 0) << int(status);
        EXPECT_EQ(Codes(), (std::vector<std::uint8_t>{0x42})) << int(status);
    }
}

TEST_F(TransferDriver, AReplyWithMoreBytesThanWereSentFails) {
    std::uint32_t rate = 64000;
    ASSERT_EQ(Send({1, 2}, 1, rate, rx), 0);
    bridge.Script(ScriptedBridge::Answer(Bytes({{0, 0x42}, {3, 0x20}})));
    // Two bytes were sent, but byte 2 claims three received. The call has to fail on that count,
    // since a two-byte transfer has no place for a third.
    bridge.Script(ScriptedBridge::Answer(Bytes({{0, 0x42}, {2, 3}, {3, 0x10}})));
    EXPECT_LT(Send({0x1b, 0x27}, 1, rate, rx), 0);
}

}  // namespace
