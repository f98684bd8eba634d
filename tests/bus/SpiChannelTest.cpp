/*
 * Runs TSpiChannel against a RecordingBridge that logs the calls it gets and answers with preset
 * results, so the tests check what went out and in which order as well as the channel's own state.
 * Commands of two bytes collect for one chip select and leave as a single transfer on Flush, on a
 * change of port or at sixteen bytes. The flag connected is shared by test and channel: a test
 * sets it to play the monitor, and a failed poll, transfer or pin read clears it. Preset results
 * must be in place before the call that is to meet them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>

#include "bus/Unit1.h"
#include "tests/fakes/RecordingBridge.h"

using Call = RecordingBridge::Call;
using Command = RecordingBridge::Command;

namespace {

struct ChannelTest : ::testing::Test {
    RecordingBridge bridge;
    std::atomic<bool> connected{true};
    // Members are built in the order they are declared, so bridge and connected must stand above
    // the channel that is given them. The flag starts true without BeginConnection, which lets a
    // test queue and flush at once.
    TSpiChannel channel{bridge, connected};
};

// The word expected back when a test sets no rxByte: the inverted address in the low byte, the
// inverted data in the high byte. For 0x1b and 0x27 that is 0xE4 and 0xD8, so 0xD8E4. The inner
// casts are needed because ~ works on int: without them the set upper bits of ~address would
// overwrite the data half.
std::uint16_t ComplementWord(std::uint8_t address, std::uint8_t data) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(~address) |
                                      (static_cast<std::uint8_t>(~data) << 8));
}

TEST_F(ChannelTest, ConstructionCallsNothingAndHoldsTheInitialSettings) {
    EXPECT_TRUE(bridge.Records().empty());
    // This is also what WriteRead returns as long as no reply has ever arrived.
    EXPECT_EQ(channel.LastReply(), 0xFFFF);
    EXPECT_EQ(channel.CurrentBitRate(), 64000u);
    EXPECT_EQ(channel.PendingBytes(), 0u);
    EXPECT_EQ(channel.PendingChipSelect(), 1);
}

TEST_F(ChannelTest, QueueForTheOtherPortSendsTheEarlierBatchFirst) {
    channel.Queue(0x1b, 0x01, 1);
    channel.Queue(0x1b, 0x12, 1);
    // Four bytes for one port are below the sixteen that force a transfer, so the one seen next
    // can only come from the change of port.
    EXPECT_EQ(bridge.CountOf(Call::Transfer), 0u);

    channel.Queue(0x1d, 0xff, 2);

    const auto transfers = bridge.Transfers();
    ASSERT_EQ(transfers.size(), 1u);
    EXPECT_EQ(transfers[0].csMask, 1u);
    EXPECT_EQ(transfers[0].tx, (std::vector<std::uint8_t>{0x1b, 0x01, 0x1b, 0x12}));
    // The command that caused the transfer is not part of it; it starts the next batch under its
    // own chip select.
    EXPECT_EQ(channel.PendingBytes(), 2u);
    EXPECT_EQ(channel.PendingChipSelect(), 2);

    channel.Flush();
    EXPECT_EQ(bridge.Commands().back(), (Command{2, 0x1d, 0xff}));
}

TEST_F(ChannelTest, TheEighthCommandSendsOneSixteenByteTransferAndTheNinthWaits) {
    // Seven commands make 14 bytes, one command short of a full batch.
    for (int i = 0; i < 7; ++i) {
        channel.Queue(static_cast<std::uint8_t>(i), 0xff, 1);
    }
    EXPECT_EQ(bridge.CountOf(Call::Transfer), 0u);
    channel.Queue(7, 0xff, 1);
    ASSERT_EQ(bridge.CountOf(Call::Transfer), 1u);
    EXPECT_EQ(bridge.Transfers()[0].tx.size(), 16u);
    EXPECT_EQ(bridge.Transfers()[0].args[1], 16u);  // byte count handed over

    channel.Queue(8, 0xff, 1);
    EXPECT_EQ(bridge.CountOf(Call::Transfer), 1u);
    EXPECT_EQ(channel.PendingBytes(), 2u);
}

TEST_F(ChannelTest, FlushSendsWhenReadyAndPollsStatusAgainWithoutPause) {
    // Two polls answer 1, meaning not ready yet; the third finds the bridge ready and the transfer
    // follows, hence three status calls before it.
    bridge.readyValues = {1, 1};
    channel.Queue(0x1b, 0x27, 1);
    channel.Flush();
    EXPECT_EQ(bridge.Calls(), (std::vector<Call>{Call::ReadSpiStatus, Call::ReadSpiStatus,
                                                 Call::ReadSpiStatus, Call::Transfer}));
    EXPECT_EQ(channel.PendingBytes(), 0u);
    EXPECT_TRUE(connected);
}

TEST_F(ChannelTest, FlushWithNothingQueuedCallsNothing) {
    channel.Flush();
    EXPECT_TRUE(bridge.Records().empty());
}

TEST_F(ChannelTest, FlushWhileDisconnectedDropsTheQueueWithoutACall) {
    channel.Queue(0x1b, 0x27, 1);
    // The command was queued while connected, so this shows that Flush itself looks at the flag
    // and discards what it finds.
    connected = false;
    channel.Flush();
    EXPECT_TRUE(bridge.Records().empty());
    EXPECT_EQ(channel.PendingBytes(), 0u);
}

// One way for a flush to fail. The poll comes before the transfer, so a failed poll means that no
// transfer is tried; both ways must leave the channel in the same state.
struct FailureCase {
    const char* name;
    bool statusFails;
    bool transferFails;
};

// GoogleTest finds this by argument lookup and prints the name for a failing case instead of the
// struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class ChannelFailureTest : public ChannelTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ChannelFailureTest, AFailedPollOrTransferClearsConnectedAndKeepsTheQueue) {
    if (GetParam().statusFails) {
        bridge.statusResult = -1;
    }
    if (GetParam().transferFails) {
        bridge.transferResults = {-1};
    }
    channel.Queue(0x1b, 0x27, 2);
    channel.Flush();
    EXPECT_FALSE(connected);
    // The flush that meets the failure keeps its bytes; only a later flush that starts out
    // disconnected drops them.
    EXPECT_EQ(channel.PendingBytes(), 2u);

    bridge.ClearRecords();
    channel.Flush();  // still disconnected: emptied without a call
    EXPECT_TRUE(bridge.Records().empty());
    EXPECT_EQ(channel.PendingBytes(), 0u);
}

TEST_P(ChannelFailureTest, KeptBytesAreSentWhenTheConnectionReturnsFirst) {
    if (GetParam().statusFails) {
        bridge.statusResult = -1;
    }
    if (GetParam().transferFails) {
        bridge.transferResults = {-1};
    }
    channel.Queue(0x1b, 0x27, 2);
    channel.Flush();
    bridge.statusResult = 0;
    // The flag has to be true again before Flush, since a flush while disconnected would empty the
    // queue. The kept command still goes to chip select 2, the port it was queued for.
    connected = true;  // the monitor reconnected in between
    bridge.ClearRecords();
    channel.Flush();
    EXPECT_EQ(bridge.Commands(), (std::vector<Command>{{2, 0x1b, 0x27}}));
}

INSTANTIATE_TEST_SUITE_P(Failures, ChannelFailureTest,
                         ::testing::Values(FailureCase{"StatusPoll", true, false},
                                           FailureCase{"Transfer", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChannelTest, WriteReadOnAFreshDisconnectedChannelReturnsAllKeysUpAndSendsNothing) {
    connected = false;
    EXPECT_EQ(channel.WriteRead(0x1b, 0x27, 1), 0xFFFF);
    EXPECT_TRUE(bridge.Records().empty());
}

TEST_F(ChannelTest, WriteReadOfATwoByteTransferReturnsTheBytesReceivedDuringIt) {
    // The first byte received becomes the low half of the word and the second the high half: 0xFE,
    // then 0x7F, gives 0x7FFE.
    bridge.rxByte = [](const std::vector<std::uint8_t>&, std::size_t i) {
        return static_cast<std::uint8_t>(i == 0 ? 0xFE : 0x7F);
    };
    EXPECT_EQ(channel.WriteRead(0x1b, 0x27, 1), 0x7FFE);
    // Unlike Flush, WriteRead polls the status once more after the transfer.
    EXPECT_EQ(bridge.Calls(),
              (std::vector<Call>{Call::ReadSpiStatus, Call::Transfer, Call::ReadSpiStatus}));
    EXPECT_EQ(channel.LastReply(), 0x7FFE);
}

TEST_F(ChannelTest, WriteReadThatCompletesABatchReturnsTheLastCommandOfTheSixteenBytes) {
    for (int i = 0; i < 7; ++i) {
        channel.Queue(static_cast<std::uint8_t>(i), 0x10, 1);
    }
    // The seven queued commands and this one fill the batch, so the reply is 16 bytes long. The
    // result must come from its last two bytes, here 0xD8E4, and not from those of the first
    // queued command.
    EXPECT_EQ(channel.WriteRead(0x1b, 0x27, 1), ComplementWord(0x1b, 0x27));
    EXPECT_EQ(bridge.CountOf(Call::Transfer), 1u);
    EXPECT_EQ(bridge.Transfers()[0].tx.size(), 16u);
}

TEST_F(ChannelTest, WriteReadWhoseTransferFailsReturnsTheLastWordUnchanged) {
    channel.WriteRead(0x1b, 0x27, 1);
    const std::uint16_t before = channel.LastReply();
    bridge.transferResults = {-1};
    // A transfer that went through would have given 0xFFE4 for data 0x00, so getting 0xD8E4 again
    // proves that the old word was kept.
    EXPECT_EQ(channel.WriteRead(0x1b, 0x00, 1), before);
    EXPECT_FALSE(connected);
}

TEST_F(ChannelTest, WriteReadIgnoresAReportedLengthThatNamesNoCommand) {
    channel.WriteRead(0x1b, 0x27, 1);
    const std::uint16_t before = channel.LastReply();
    // Lengths 0 and 1 are too short to hold a two-byte reply, and 65 and 0xFFFFFFFF lie beyond the
    // 64-byte queue area. None may be used to work out where the last word stands.
    for (std::uint32_t bogus : {0u, 1u, 65u, 0xFFFFFFFFu}) {
        bridge.reportedCount = bogus;
        EXPECT_EQ(channel.WriteRead(0x1b, 0x00, 1), before) << bogus;
    }
}

TEST_F(ChannelTest, ReadPinsReturnsThePinWordOrAllOnesAndClearsConnectedOnFailure) {
    bridge.pinWord = 0x10;
    EXPECT_EQ(channel.ReadPins(), 0x10u);
    EXPECT_TRUE(connected);
    bridge.pinResult = -5;
    EXPECT_EQ(channel.ReadPins(), 0xFFFFu);
    EXPECT_FALSE(connected);
}

TEST_F(ChannelTest, CountAndOpenUseTheBridgeIds) {
    bridge.count = 2;
    EXPECT_EQ(channel.CountDevices(), 2);
    // 7 is the handle the bridge gives out unless a test sets another; the Configure test expects
    // it in each record.
    EXPECT_EQ(channel.Open(0), 7);
    const auto records = bridge.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].args, (std::vector<std::uint32_t>{0x04D8, 0x00DE}));
    EXPECT_EQ(records[1].args, (std::vector<std::uint32_t>{0x04D8, 0x00DE, 0, 0, 0}));
    EXPECT_EQ(records[2].call, Call::LastOpenError);
}

TEST_F(ChannelTest, OpenReturnsMinusOneWhenTheErrorCallReportsAFailure) {
    // The handle looks valid on purpose: the separate error call decides whether the open
    // succeeded, and on failure the handle must not be kept.
    bridge.openHandle = 1234;
    bridge.openError = -101;
    EXPECT_EQ(channel.Open(0), -1);
    EXPECT_EQ(channel.CurrentHandle(), -1);
}

TEST_F(ChannelTest, ConfigureWritesIdsPinsDirectionsAndSettingsInOrder) {
    channel.Open(0);
    bridge.ClearRecords();
    channel.Configure(64000);
    const auto r = bridge.Records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].call, Call::WriteUsbKeyParameters);
    EXPECT_EQ(r[0].args, (std::vector<std::uint32_t>{0x04D8, 0x00DE, 128, 0, 500}));
    EXPECT_EQ(r[1].call, Call::WritePinConfiguration);
    EXPECT_EQ(r[1].selector, 1);
    EXPECT_EQ(r[1].args,
              (std::vector<std::uint32_t>{1, 1, 0, 2, 0, 0, 0, 0, 0, 0xFFFF, 0xFFFF, 0, 0, 1}));
    EXPECT_EQ(r[2].call, Call::WritePinDirections);
    EXPECT_EQ(r[2].args, (std::vector<std::uint32_t>{0xFFFF}));
    EXPECT_EQ(r[3].call, Call::WriteSpiSettings);
    EXPECT_EQ(r[3].selector, 1);
    // rate, idle, active, delays 1, 3, 2, bytes per transaction (the last length: 0), mode
    EXPECT_EQ(r[3].args, (std::vector<std::uint32_t>{64000, 0x01FF, 0xFFFC, 300, 0, 0, 0, 3}));
    for (const auto& record : r) {
        EXPECT_EQ(record.handle, 7);
    }
}

TEST_F(ChannelTest, ConfigureAfterATransferPassesTheLastLengthAsBytesPerTransaction) {
    channel.Queue(1, 2, 1);
    channel.Queue(3, 4, 1);
    channel.Flush();
    bridge.ClearRecords();
    channel.Configure(64000);
    // Entry 6 is the bytes per transaction: two commands of two bytes make 4, where a channel that
    // has sent nothing passes 0.
    EXPECT_EQ(bridge.Records().back().args[6], 4u);
}

TEST_F(ChannelTest, AnExceptionInConfigureSkipsTheRestAndIsSwallowed) {
    bridge.throwOn = Call::WritePinConfiguration;
    EXPECT_NO_THROW(channel.Configure(100000));
    EXPECT_EQ(bridge.Calls(),
              (std::vector<Call>{Call::WriteUsbKeyParameters, Call::WritePinConfiguration}));
    // The new rate is stored even though the settings call that would have passed it on was never
    // reached.
    EXPECT_EQ(channel.CurrentBitRate(), 100000u);
}

TEST_F(ChannelTest, SetBitRatePassesTheRateAndOneCommandPerTransaction) {
    connected = false;  // neither tested nor changed
    channel.SetBitRate(128000);
    const auto r = bridge.Records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].selector, 0);
    // The bytes per transaction are fixed at 2 here, whatever the last transfer's length, and the
    // selector is 0 where Configure uses 1.
    EXPECT_EQ(r[0].args, (std::vector<std::uint32_t>{128000, 0x01FF, 0xFFFC, 300, 0, 0, 2, 3}));
    EXPECT_FALSE(connected);
}

TEST_F(ChannelTest, ABridgeThatNeverGetsReadyCountsAsAFailedPoll) {
    // More not-ready answers than the channel may ask for, so that the poll limit ends the wait
    // and not the end of the list.
    bridge.readyValues.assign(TSpiChannel::MaxReadyPolls + 10, 1);
    channel.Queue(0x1b, 0x27, 1);
    channel.Flush();
    EXPECT_FALSE(connected);
    EXPECT_EQ(bridge.CountOf(Call::ReadSpiStatus),
              static_cast<std::size_t>(TSpiChannel::MaxReadyPolls));
    EXPECT_EQ(bridge.CountOf(Call::Transfer), 0u);
    EXPECT_EQ(channel.PendingBytes(), 2u);
}

// Each way the channel loses its connection tells the library once, however many calls fail
// or are refused after it; a connection that does not fail tells nothing, and a new
// connection can be lost again.
TEST(ChannelLoss, EachConnectionLostIsToldOnce) {
    struct Case {
        const char* name;
        std::function<void(RecordingBridge&)> fault;
        int told;
    };
    const Case cases[] = {
        {"no fault", [](RecordingBridge&) {}, 0},
        {"failed status poll", [](RecordingBridge& b) { b.statusResult = -1; }, 1},
        {"never ready",
         [](RecordingBridge& b) { b.readyValues.assign(5 * TSpiChannel::MaxReadyPolls, 1); }, 1},
        {"failed transfer", [](RecordingBridge& b) { b.transferResults.assign(20, -1); }, 1},
        {"failed pin read", [](RecordingBridge& b) { b.pinResult = -1; }, 1},
    };
    for (const Case& c : cases) {
        RecordingBridge bridge;
        // Starts false, unlike in the fixture: BeginConnection has to make the connection, since a
        // loss counts only after it.
        std::atomic<bool> connected{false};
        TSpiChannel channel{bridge, connected};
        channel.BeginConnection();
        c.fault(bridge);
        // The first round meets the fault and the later ones run on a lost connection, which must
        // not raise the count.
        for (int round = 0; round < 3; ++round) {
            channel.Queue(0x1b, 0x27, 1);
            channel.Flush();
            channel.WriteRead(0x1d, 0x00, 2);
            channel.ReadPins();
        }
        EXPECT_EQ(bridge.lossesTold.load(), c.told) << c.name;
        // The monitor finds the bridge gone: told now unless a failed call told it already.
        channel.LoseConnection();
        EXPECT_EQ(bridge.lossesTold.load(), 1) << c.name;

        channel.BeginConnection();
        channel.WriteRead(0x1b, 0x27, 1);
        channel.ReadPins();
        channel.LoseConnection();
        // Exactly one more for the second connection, whether the fault still in place ends it or
        // LoseConnection does.
        EXPECT_EQ(bridge.lossesTold.load(), 2) << c.name;
    }
}

// Without a connection nothing is lost: calls that fail before the first connection (a pin
// read after a failed open) tell nothing.
TEST(ChannelLoss, NothingIsToldBeforeAConnectionWasMade) {
    RecordingBridge bridge;
    bridge.pinResult = -1;
    bridge.statusResult = -1;
    std::atomic<bool> connected{false};
    TSpiChannel channel{bridge, connected};
    channel.ReadPins();
    channel.WriteRead(0x1b, 0x27, 1);
    channel.LoseConnection();
    EXPECT_EQ(bridge.lossesTold.load(), 0);
}

TEST_F(ChannelTest, KeptBytesOfRepeatedFailuresNeverPassTheQueueArea) {
    // Every transfer fails while the monitor keeps reconnecting: the kept batch grows by one
    // command a flush until the area is full; then the old batch goes and the new command stays.
    bridge.transferResults.assign(100, -1);
    // Nothing is sent for the first seven commands. From the eighth on each Queue tries a
    // transfer, fails and clears connected, which is why the flag is set again every time. 32
    // commands of two bytes fill the area at 64.
    for (int i = 0; i < 32; ++i) {
        connected = true;
        channel.Queue(static_cast<std::uint8_t>(i), 0x00, 1);
    }
    EXPECT_EQ(channel.PendingBytes(), 64u);
    connected = true;
    channel.Queue(0x1d, 0xff, 1);
    EXPECT_EQ(channel.PendingBytes(), 2u);

    bridge.transferResults.clear();
    bridge.ClearRecords();
    channel.Flush();
    EXPECT_EQ(bridge.Commands(), (std::vector<Command>{{1, 0x1d, 0xff}}));
}

}  // namespace
