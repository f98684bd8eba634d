// The real MCP2210 driver over the virtual board's USB bus, driven through the SPI channel
// as the program drives it: on either bridge variant, and with the other answer of each
// question about the part that the simulated bridge has to guess.
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "bus/Unit1.h"
#include "mcp2210/Mcp2210Library.h"
#include "platform/TCriticalSection.h"
#include "tests/support/VirtualClock.h"
#include "virtualboard/VirtualBoard.h"

using virtualboard::BridgeFault;
using virtualboard::BridgeVariant;
using virtualboard::Fault;

namespace {

// Which bridge the board has, and what follows for the rate the program connects at.
struct BridgeCase {
    const char* name;
    BridgeVariant variant;
    std::vector<BridgeFault> otherAnswers;
    std::uint32_t rateAt64000;    // the rate applied when 64000 bit/s is asked for
    std::int64_t wireOf6BytesUs;  // 300 us before the first byte and 48 bits at that rate
};

void PrintTo(const BridgeCase& c, std::ostream* out) {
    *out << c.name;
}

const BridgeCase BridgeCases[] = {
    {"exact", BridgeVariant::Exact, {}, 63830, 1052},
    {"coarse", BridgeVariant::Coarse, {}, 63829, 1053},
    {"exact_chip_settings_while_busy",
     BridgeVariant::Exact,
     {BridgeFault::ChipSettingsWhileBusy},
     63830,
     1052},
    {"exact_bus_kept", BridgeVariant::Exact, {BridgeFault::BusKept}, 63830, 1052},
    {"exact_idle_poll_starts", BridgeVariant::Exact, {BridgeFault::IdlePollStarts}, 63830, 1052},
    {"exact_zero_transaction_refused",
     BridgeVariant::Exact,
     {BridgeFault::ZeroTransactionRefused},
     63830,
     1052},
    {"exact_unread_answer_kept",
     BridgeVariant::Exact,
     {BridgeFault::UnreadAnswerKept},
     63830,
     1052},
    {"coarse_every_other_answer",
     BridgeVariant::Coarse,
     {BridgeFault::ChipSettingsWhileBusy, BridgeFault::BusKept, BridgeFault::IdlePollStarts,
      BridgeFault::ZeroTransactionRefused, BridgeFault::UnreadAnswerKept},
     63829,
     1053},
};

struct EndToEndTest : ::testing::TestWithParam<BridgeCase> {
    EndToEndTest() {
        board.SetBridgeVariant(GetParam().variant);
        for (const BridgeFault answer : GetParam().otherAnswers) {
            board.SetBridgeFault(answer, true);
        }
    }

    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    virtualboard::VirtualBoard board{virtualboard::Pacing::Accounted};
    mcp2210::Mcp2210Library library{board.HidBus(), board.Wiring()};
    // Set by Connect and cleared by the channel when an operation fails. The tests read success
    // from it, as WriteRead itself returns just a key word.
    std::atomic<bool> connected{false};
    TSpiChannel channel{library, connected};

    // As the connection monitor does it.
    void Connect() {
        // A failed ASSERT leaves only this method, not the test calling it; connected is set last,
        // so it then keeps the value it had.
        ASSERT_GT(channel.CountDevices(), 0);
        ASSERT_NE(channel.Open(0), BridgeLibrary::InvalidHandle);
        channel.Configure(64000);
        connected = true;
    }
};

TEST_P(EndToEndTest, OpenAndConfigureSetTheBridgeUpForTheBoard) {
    Connect();
    const auto pins = board.Bridge().CurrentChipSettings();
    EXPECT_EQ(pins.designation, (std::array<std::uint8_t, 9>{1, 1, 0, 2, 0, 0, 0, 0, 0}));
    const auto spi = board.Bridge().CurrentSpiSettings();
    EXPECT_EQ(spi.bitRate, GetParam().rateAt64000);               // the bridge's own rate...
    EXPECT_EQ(channel.CurrentBitRate(), GetParam().rateAt64000);  // ...written back
    EXPECT_EQ(spi.mode, 3);
    EXPECT_EQ(spi.idleCs, 0x1ff);
    const auto keys = board.Bridge().StoredUsbKeyParameters();
    EXPECT_EQ(keys.vendorId, 0x04d8);
    EXPECT_EQ(keys.productId, 0x00de);
    EXPECT_EQ(keys.powerOption, 0x80);
    EXPECT_EQ(keys.currentUnits, 250);  // 500 mA
    EXPECT_EQ(board.Bridge().Counters().nonVolatileWrites, 1u);
}

TEST_P(EndToEndTest, AReconnectionDoesNotWriteTheSameKeyParametersAgain) {
    Connect();
    board.Unplug();
    board.PlugIn();
    Connect();
    EXPECT_EQ(board.Bridge().Counters().nonVolatileWrites, 1u);
}

TEST_P(EndToEndTest, WriteReadReachesTheChipAndItsKeyWordComesBack) {
    Connect();
    board.SetKey(1, 5, true);
    EXPECT_EQ(channel.WriteRead(0x1b, 0x3a, 1), 0xdfff);
    EXPECT_TRUE(connected);
    EXPECT_EQ(board.Snapshot(1).shown[3], 0x88);  // A at position 3
    EXPECT_EQ(board.Snapshot(2).shown[3], 0xff);  // the other port saw nothing
    const auto records = board.WireLog().Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().chipSelect, 1u);
    EXPECT_EQ(records.back().tx, (std::vector<std::uint8_t>{0x1b, 0x3a}));
    EXPECT_EQ(records.back().rx, (std::vector<std::uint8_t>{0xff, 0xdf}));
}

TEST_P(EndToEndTest, EightQueuedCommandsArriveAsOneTransferOnTheirPort) {
    Connect();
    const std::size_t before = board.WireLog().Records().size();
    for (std::uint8_t p = 0; p < 8; ++p) {
        channel.Queue(0x1b, static_cast<std::uint8_t>(p * 16 + p), 2);
    }
    const auto records = board.WireLog().Records();
    ASSERT_EQ(records.size(), before + 1);
    EXPECT_EQ(records.back().chipSelect, 2u);
    EXPECT_EQ(records.back().tx.size(), 16u);
    const auto picture = board.Snapshot(2);
    EXPECT_EQ(picture.shown[0], 0xc0);  // 0
    EXPECT_EQ(picture.shown[7], 0xf8);  // 7
    EXPECT_EQ(board.Snapshot(1).shown[7], 0xff);
}

TEST_P(EndToEndTest, TheKeyReadOfTheMonitorReturnsTheKeyWordAndChangesNothing) {
    Connect();
    channel.WriteRead(0x1b, 0x08, 2);
    board.SetKey(2, 0, true);  // bit 8
    channel.Queue(0xff, 0xff, 2);
    EXPECT_EQ(channel.WriteRead(0xff, 0xff, 2), 0xfeff);
    EXPECT_EQ(board.Snapshot(2).shown[0], 0x80);
}

TEST_P(EndToEndTest, APinReadShowsBothKeyLines) {
    Connect();
    EXPECT_EQ(channel.ReadPins() & 0x14, 0x14u);
    board.SetKey(1, 3, true);
    EXPECT_EQ(channel.ReadPins() & 0x14, 0x10u);
    board.SetKey(2, 3, true);
    EXPECT_EQ(channel.ReadPins() & 0x14, 0x00u);
    board.SetKey(1, 3, false);
    EXPECT_EQ(channel.ReadPins() & 0x14, 0x04u);
    EXPECT_TRUE(connected);
}

TEST_P(EndToEndTest, UnplugFailsTheNextTransferAndAfterReplugTheBridgeOpensAgain) {
    Connect();
    const auto firstHandle = channel.CurrentHandle();
    board.Unplug();
    EXPECT_EQ(channel.CountDevices(), 0);
    channel.WriteRead(0x1b, 0x01, 1);
    EXPECT_FALSE(connected);
    EXPECT_EQ(channel.ReadPins(), 0xffffu);

    board.PlugIn();
    EXPECT_EQ(channel.CountDevices(), 1);
    Connect();
    EXPECT_NE(channel.CurrentHandle(), firstHandle);
    board.SetKey(1, 8, true);
    EXPECT_EQ(channel.WriteRead(0x1b, 0x01, 1), 0xfffe);
    EXPECT_TRUE(connected);
    EXPECT_EQ(board.Snapshot(1).shown[0], 0xf9);
}

TEST_P(EndToEndTest, ALostTransferRequestClearsConnected) {
    Connect();
    board.FailNext(Fault::Transfer);
    channel.WriteRead(0x1b, 0x02, 1);
    EXPECT_FALSE(connected);
    EXPECT_EQ(board.Faults().Fired(Fault::Transfer), 1u);
}

TEST_P(EndToEndTest, AFailedStatusPollClearsConnectedUntilTheBridgeIsPluggedInAgain) {
    Connect();
    board.FailNext(Fault::StatusPoll);
    channel.Queue(0x1d, 0xff, 1);
    channel.Flush();
    EXPECT_FALSE(connected);
    EXPECT_EQ(channel.PendingBytes(), 2u);  // kept, as after any failed poll
    EXPECT_EQ(board.Faults().Fired(Fault::StatusPoll), 1u);

    board.Unplug();
    board.PlugIn();
    Connect();
    EXPECT_NE(channel.WriteRead(0x1b, 0x05, 1), 0);
    EXPECT_TRUE(connected);
    EXPECT_EQ(board.Snapshot(1).shown[0], 0x92);  // 5 at position 0
}

TEST_P(EndToEndTest, ALostPinReadClearsConnected) {
    Connect();
    board.FailNext(Fault::PinRead);
    EXPECT_EQ(channel.ReadPins(), 0xffffu);
    EXPECT_FALSE(connected);
}

TEST_P(EndToEndTest, TransfersFailingWithCertaintyNeverReachTheChip) {
    Connect();
    board.FailWithProbability(Fault::Transfer, 1.0, 1);
    channel.WriteRead(0x1b, 0x38, 1);
    EXPECT_FALSE(connected);
    EXPECT_EQ(board.Snapshot(1).shown[3], 0xff);
}

TEST_P(EndToEndTest, ABridgeThatCannotBeOpenedFailsTheOpenWithItsReason) {
    board.SetOpenRefused(true);
    EXPECT_EQ(channel.CountDevices(), 1);
    EXPECT_EQ(channel.Open(0), BridgeLibrary::InvalidHandle);
    EXPECT_NE(library.LastOpenFailure().find(virtualboard::FaultPlan::RefusalReason()),
              std::string::npos)
        << library.LastOpenFailure();
    board.SetOpenRefused(false);
    Connect();
    EXPECT_EQ(channel.WriteRead(0xff, 0xff, 1), 0xffff);
    EXPECT_TRUE(connected);
}

TEST_P(EndToEndTest, EachWriteReadIsOneTransferOfAFewReportExchanges) {
    Connect();
    board.Bridge().ResetCounters();
    for (int i = 0; i < 10; ++i) {
        channel.WriteRead(0x1b, static_cast<std::uint8_t>(i), 1);
    }
    const auto counters = board.Bridge().Counters();
    EXPECT_EQ(counters.transfers, 10u);
    EXPECT_EQ(counters.bytes, 20u);
    EXPECT_GE(counters.perCommand[0x42], 20u);  // data lags one packet: two exchanges at least
    EXPECT_EQ(counters.frameUs, static_cast<std::int64_t>(counters.exchanges) * 1000);
}

// The bus-lock holder's thread and the user-interface thread use the board at once.
TEST_P(EndToEndTest, KeyPressesAndSnapshotsWhileAnotherThreadTransfers) {
    Connect();
    TCriticalSection busLock;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) {
            TCriticalSection::Guard hold(busLock);
            channel.WriteRead(0x1b, static_cast<std::uint8_t>(i & 0xff), 1 + i % 2);
            channel.ReadPins();
        }
        done = true;
    });
    int presses = 0;
    do {  // at least once, however fast the worker is
        board.SetKey(1 + presses % 2, presses % 16, presses % 3 != 0);
        (void)board.Snapshot(1 + presses % 2);
        board.SetChipModel(2, presses % 5);
        ++presses;
    } while (!done);
    worker.join();
    EXPECT_TRUE(connected);
    EXPECT_GT(presses, 0);
}

}  // namespace

namespace {

// The driver waits out the wire rather than asking a bridge that can only answer busy, so
// every transfer costs the two exchanges the bridge needs at least, however long its wire.
TEST_P(EndToEndTest, ATransferCostsTwoExchangesAndNoBusyAnswerWhateverItsLength) {
    Connect();
    struct Case {
        std::size_t commands;
        std::int64_t waitUs;  // the wire beyond the starting exchange's 1 ms frame
    };
    // 300 us before the first byte, then the bits at the applied rate.
    for (const Case c :
         {Case{1, 0}, Case{3, GetParam().wireOf6BytesUs - 1000}, Case{8, 2306 - 1000}}) {
        const auto send = [&](std::uint8_t data) {
            for (std::size_t i = 0; i < c.commands; ++i) {
                channel.Queue(0x1b, static_cast<std::uint8_t>(i * 16 + data), 1);
            }
            channel.Flush();
        };
        send(0);  // the framing of this length is current from now on
        board.Bridge().ResetCounters();
        send(1);
        const auto counters = board.Bridge().Counters();
        EXPECT_EQ(counters.transfers, 1u) << c.commands;
        EXPECT_EQ(counters.exchanges, 2u) << c.commands << " commands";
        EXPECT_EQ(counters.busyAnswers, 0u) << c.commands << " commands";
        EXPECT_EQ(counters.frameUs, 2000) << c.commands;
        EXPECT_EQ(counters.hostWaitUs, c.waitUs) << c.commands;
        EXPECT_TRUE(connected);
    }
}

// The rate the program asked for is asked for again at every change of port or length,
// never the one the bridge gave back: a bridge that rounds down would take its own rate a
// step lower each time.
TEST_P(EndToEndTest, TheRateStaysTheOneAppliedForTheRateAskedAcrossChangesOfPortAndLength) {
    Connect();
    for (int i = 0; i < 12; ++i) {
        for (int command = 0; command <= i % 3; ++command) {
            channel.Queue(0x1b, static_cast<std::uint8_t>(command * 16), 1 + i % 2);
        }
        channel.Flush();
    }
    EXPECT_TRUE(connected);
    EXPECT_EQ(board.Bridge().CurrentSpiSettings().bitRate, GetParam().rateAt64000);
    EXPECT_EQ(channel.CurrentBitRate(), GetParam().rateAt64000);
    EXPECT_GE(board.Bridge().Counters().perCommand[0x40], 12u) << "the settings changed each time";
}

// A user before the program left an answer unread and closed the bridge: the open reads it
// away before its cancel, whose answer is then its own at the first try.
TEST_P(EndToEndTest, AnAnswerTheLastUserLeftUnreadIsReadAwayAtOpen) {
    {
        std::string why;
        auto last = board.HidBus().Open(TSpiChannel::BridgeVid, TSpiChannel::BridgePid, 0, &why);
        ASSERT_NE(last, nullptr) << why;
        const std::uint8_t status[hid::ReportSize] = {0x10};
        ASSERT_EQ(last->WriteReport(status), hid::ReportSize);
    }
    board.Bridge().ResetCounters();
    Connect();
    EXPECT_EQ(board.Bridge().Counters().perCommand[0x11], 1u);
    EXPECT_EQ(channel.WriteRead(0xff, 0xff, 1), 0xffff);
    EXPECT_TRUE(connected);
}

}  // namespace

namespace {

INSTANTIATE_TEST_SUITE_P(Bridges, EndToEndTest, ::testing::ValuesIn(BridgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
