/*
 * Drives a simulated USB-to-SPI bridge with raw 64-byte reports and checks its answers byte by
 * byte, together with what reaches the two simulated chips behind it. A test usually sets pins and
 * SPI first, sends a data packet, lets a frame of bridge time pass so the bytes are clocked out,
 * and then sends an empty 0x42 to collect what came back. Received data therefore appears one
 * report later than the data sent. Time is accounted rather than waited for, apart from one pacing
 * case that sleeps on a virtual clock. The last tests cover threads, plugging and timing.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/VirtualClock.h"
#include "tests/virtualboard/Reports.h"
#include "virtualboard/SimulatedBridge.h"

using namespace virtualboard;
using vbtest::Request;

namespace {

// The chips come before the bridge because it is built on references to them and must be destroyed
// first.
struct BridgeTest : ::testing::Test {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    chip::SimulatedChip chip1{2};
    chip::SimulatedChip chip2{2};
    SimulatedBridge bridge{chip1, chip2, Pacing::Accounted};

    // One exchange under the bridge's current generation. The EXPECT covers only that an answer
    // came; a busy or refused status in byte 1 is left for the caller to look at.
    Report Ask(const Report& request) {
        Report response{};
        EXPECT_TRUE(bridge.Answer(request, response, bridge.Generation()));
        return response;
    }
    // One USB frame passes, as between two exchanges of the host.
    void Frame() { bridge.PassTime(1000); }
    // Both responses are dropped, and a bridge with a transfer under way answers them with busy
    // and changes nothing, so call this while it is idle. `active` is the chip-select pattern
    // during a transfer, where a 0 bit selects.
    void SetUpPorts(std::uint16_t active, std::uint16_t bytes, std::uint32_t rate = 1000000) {
        Ask(vbtest::BoardPinSettings());
        Ask(vbtest::SpiSettingsRequest(rate, active, bytes));
    }
};

// --- raw reports ---

struct Step {
    Report request;
    // Bytes left out of this list are not compared.
    std::vector<std::pair<int, int>> expected;  // (offset, byte) of the response
};
// The steps run in order on one fresh bridge, so a later step can read back what an earlier one
// wrote.
struct RawCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const RawCase& c, std::ostream* out) {
    *out << c.name;
}

class RawReportTest : public BridgeTest, public ::testing::WithParamInterface<RawCase> {};

TEST_P(RawReportTest, AnswersAsTheBridgeDoes) {
    int index = 0;
    for (const Step& step : GetParam().steps) {
        const Report response = Ask(step.request);
        // Byte 0 repeats the command code even when the command is unknown or refused.
        EXPECT_EQ(response[0], step.request[0]) << "step " << index << ": echo";
        for (const auto& [at, value] : step.expected) {
            EXPECT_EQ(response[static_cast<std::size_t>(at)], value)
                << "step " << index << ", byte " << at;
        }
        ++index;
    }
}

// Writes 0x1234 and 0x5678, low byte first, at offsets 4 to 7. Reading the same part back puts
// them at 12 to 15, and the last two bytes at 29 and 30, so write and read layouts must not be
// mixed up.
Report KeyParametersSet() {
    return Request(0x60,
                   {{1, 0x30}, {4, 0x34}, {5, 0x12}, {6, 0x78}, {7, 0x56}, {8, 0x80}, {9, 250}});
}

// Rates are read low byte first: 64000 comes back as 0xf956 = 63830, which is 12000000 / 188
// rounded, while 24000 is exactly 12000000 / 500 and stays. A request for 100 is raised to 0x05dc
// = 1500. In the GPIO-only case all directions and values are set to 0, yet 0x0b returns: bits 0,
// 1 and 3 belong to pins with another function and stay high. In the locked case the first write
// succeeds and sets the lock; the next gets 0xfb and the factory ids remain.
INSTANTIATE_TEST_SUITE_P(
    Bridge, RawReportTest,
    ::testing::Values(
        RawCase{"StatusWhenIdle", {{Request(0x10), {{1, 0}, {2, 0x01}, {3, 0}, {4, 0}, {5, 0}}}}},
        RawCase{"CancelAnswersLikeStatus", {{Request(0x11), {{1, 0}, {2, 0x01}, {3, 0}}}}},
        RawCase{"UnknownCommand", {{Request(0x99), {{1, 0xf9}}}}},
        RawCase{"ChipSettingsRoundTrip",
                {{vbtest::BoardPinSettings(), {{1, 0}}},
                 {Request(0x20),
                  {{1, 0},
                   {4, 1},
                   {5, 1},
                   {6, 0},
                   {7, 2},
                   {12, 0},
                   {13, 0xff},
                   {14, 1},
                   {15, 0xff},
                   {16, 1}}}}},
        RawCase{"SpiSettingsEchoTheAppliedRate",
                {{vbtest::SpiSettingsRequest(64000, 0x1fe, 2),
                  {{1, 0},
                   {4, 0x56},
                   {5, 0xf9},
                   {6, 0},
                   {7, 0},
                   {10, 0xfe},
                   {11, 1},
                   {18, 2},
                   {20, 3}}},
                 {Request(0x41), {{1, 0}, {2, 0x11}, {4, 0x56}, {5, 0xf9}, {8, 0xff}, {9, 1}}}}},
        RawCase{"ExactDivisionRateIsKept",
                {{vbtest::SpiSettingsRequest(24000, 0x1fe, 2), {{4, 0xc0}, {5, 0x5d}, {6, 0}}}}},
        RawCase{"RateIsClampedToTheSlowest",
                {{vbtest::SpiSettingsRequest(100, 0x1fe, 2), {{4, 0xdc}, {5, 0x05}}}}},
        RawCase{"ZeroBytesPerTransactionBecomesOne",
                {{vbtest::SpiSettingsRequest(64000, 0x1fe, 0), {{18, 1}, {19, 0}}}}},
        RawCase{"PinDirectionsRoundTrip",
                {{Request(0x32, {{4, 0x0f}, {5, 0}}), {{1, 0}, {4, 0x0f}, {5, 0}}},
                 {Request(0x33), {{4, 0x0f}, {5, 0}}}}},
        RawCase{"PinValuesOnOutputs",
                {{Request(0x32), {{4, 0}}},
                 {Request(0x30, {{4, 0xa5}, {5, 1}}), {{1, 0}, {4, 0xa5}, {5, 1}}},
                 {Request(0x31), {{4, 0xa5}, {5, 1}}}}},
        RawCase{"ValuesAndDirectionsActOnGpioPinsOnly",
                {{vbtest::BoardPinSettings(), {}},
                 {Request(0x32), {}},
                 {Request(0x30), {{4, 0x0b}, {5, 0}}}}},
        RawCase{"FactoryKeyParameters",
                {{Request(0x61, {{1, 0x30}}),
                  {{1, 0},
                   {2, 0x30},
                   {12, 0xd8},
                   {13, 0x04},
                   {14, 0xde},
                   {15, 0},
                   {29, 0x80},
                   {30, 50}}}}},
        RawCase{"KeyParametersWriteAndReadBack",
                {{KeyParametersSet(), {{1, 0}, {2, 0x30}}},
                 {Request(0x61, {{1, 0x30}}),
                  {{12, 0x34}, {13, 0x12}, {14, 0x78}, {15, 0x56}, {29, 0x80}, {30, 250}}}}},
        RawCase{"StoredSpiSettings",
                {{Request(0x60, {{1, 0x10}, {4, 0xc0}, {5, 0x5d}, {18, 2}, {20, 3}}), {{1, 0}}},
                 {Request(0x61, {{1, 0x10}}), {{1, 0}, {2, 0x10}, {4, 0xc0}, {5, 0x5d}, {20, 3}}}}},
        RawCase{"UnknownNonVolatilePart", {{Request(0x61, {{1, 0x55}}), {{1, 0xf9}}}}},
        RawCase{"LockedMemoryRefusesWrites",
                {{Request(0x60, {{1, 0x20}, {18, 0x80}}), {{1, 0}}},
                 {KeyParametersSet(), {{1, 0xfb}}},
                 {Request(0x61, {{1, 0x30}}), {{12, 0xd8}, {13, 0x04}}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Sending an applied rate again must not make it drift. Rounding is the trap: 12000000 / 187 is
// 64171.1, reported as 64171, and dividing by that gives slightly more than 187, so plain rounding
// up would step to 188 and 63830. The factor 9/8 spreads the samples over the range, and the + 1
// keeps them off round values.
TEST_F(BridgeTest, AppliedRatesStayAppliedWhenSentAgain) {
    for (std::uint32_t rate = 1500; rate <= 12000000; rate = rate * 9 / 8 + 1) {
        const Report first = Ask(vbtest::SpiSettingsRequest(rate, 0x1fe, 2));
        const std::uint32_t applied = Get32(first, 4);
        EXPECT_LE(applied, rate);
        const Report again = Ask(vbtest::SpiSettingsRequest(applied, 0x1fe, 2));
        EXPECT_EQ(Get32(again, 4), applied) << rate;
    }
}

// One write and two reads leave the counter at 1.
TEST_F(BridgeTest, NonVolatileWritesAreCountedAndReadsAreNot) {
    Ask(KeyParametersSet());
    Ask(Request(0x61, {{1, 0x30}}));
    Ask(Request(0x61, {{1, 0x20}}));
    EXPECT_EQ(bridge.Counters().nonVolatileWrites, 1u);
}

// --- SPI transfers ---

TEST_F(BridgeTest, ReceivedDataLagsOnePacketAndTheKeyWordComesBack) {
    // A pressed key clears one bit of the all-ones key word. Key 5 clears bit 13, giving 0xdfff,
    // and the low byte travels first: 0xff in r[4], 0xdf in r[5].
    SetUpPorts(0x1fe, 2);
    chip1.SetKey(5, true);  // key word 0xdfff

    Report r = Ask(vbtest::TransferRequest({0x1b, 0x3a}));
    EXPECT_EQ(r[1], 0x00);
    EXPECT_EQ(r[2], 0);     // nothing received yet
    EXPECT_EQ(r[3], 0x20);  // started
    // At 1 Mbit/s the two bytes need 16 us, so one frame is ample.
    Frame();
    r = Ask(vbtest::TransferRequest());
    EXPECT_EQ(r[1], 0x00);
    EXPECT_EQ(r[2], 2);
    EXPECT_EQ(r[3], 0x10);  // finished
    EXPECT_EQ(r[4], 0xff);
    EXPECT_EQ(r[5], 0xdf);
    // The data byte 0x3a addresses register 3 with its high nibble, and the chip stores 0x88. Chip
    // 2 was not selected and keeps its blank 0xff.
    EXPECT_EQ(bridge.Snapshot(1).registers[3], 0x88);
    EXPECT_EQ(bridge.Snapshot(2).registers[3], 0xff);
    EXPECT_FALSE(bridge.TransferUnderWay());
}

TEST_F(BridgeTest, BusyWhileTheBytesAreClockedOutAndNothingIsTaken) {
    SetUpPorts(0x1fe, 16, 64000);  // 16 bytes at 63830 bit/s: just over 2 ms
    std::vector<std::uint8_t> sixteen(16, 0xff);
    Report r = Request(0x42, {{1, 16}});
    std::copy(sixteen.begin(), sixteen.end(), r.begin() + 4);
    EXPECT_EQ(Ask(r)[3], 0x20);

    // No time has passed, so these three requests all meet a busy bridge, settings commands
    // included.
    EXPECT_EQ(Ask(vbtest::TransferRequest())[1], 0xf8);
    EXPECT_EQ(Ask(vbtest::SpiSettingsRequest(24000, 0x1fe, 2))[1], 0xf8);
    EXPECT_EQ(Ask(vbtest::BoardPinSettings())[1], 0xf8);
    Frame();
    Frame();
    // Two frames make 2000 us, still about 5 us short of the 128 bits; the third frame gets past
    // the end.
    EXPECT_EQ(Ask(vbtest::TransferRequest())[1], 0xf8);
    Frame();
    r = Ask(vbtest::TransferRequest());
    EXPECT_EQ(r[1], 0x00);
    EXPECT_EQ(r[2], 16);
    EXPECT_EQ(r[3], 0x10);
    EXPECT_EQ(bridge.CurrentSpiSettings().bitRate, 63830u);  // the busy 0x40 changed nothing
    // Three refusals at the start and one after two frames.
    EXPECT_EQ(bridge.Counters().busyAnswers, 4u);
}

TEST_F(BridgeTest, ALongTransactionTravelsInSixtyBytePackets) {
    // A report has room for 60 data bytes after its 4-byte header, so 100 bytes go as 60 and 40.
    // At 12 Mbit/s the first packet takes 40 us, well inside a frame.
    SetUpPorts(0x1fe, 100, 12000000);
    chip1.SetKey(8, true);  // bit 0: the low byte reads 0xfe
    Report first = Request(0x42, {{1, 60}});
    Report second = Request(0x42, {{1, 40}});
    std::fill(first.begin() + 4, first.end(), 0xff);
    std::fill(second.begin() + 4, second.begin() + 44, 0xff);

    Report r = Ask(first);
    EXPECT_EQ(r[2], 0);
    EXPECT_EQ(r[3], 0x20);
    Frame();
    // The second packet carries the last 40 bytes out and brings the first 60 back; 0x30 tells
    // that more is still to come.
    r = Ask(second);
    EXPECT_EQ(r[2], 60);
    EXPECT_EQ(r[3], 0x30);
    EXPECT_EQ(r[4], 0xfe);
    EXPECT_EQ(r[5], 0xff);
    Frame();
    r = Ask(vbtest::TransferRequest());
    EXPECT_EQ(r[2], 40);
    EXPECT_EQ(r[3], 0x10);
    // r[42] is data byte 38 of this packet, an even position and so the low half of a key word,
    // which repeats every two bytes. The last word must be as intact as the first.
    EXPECT_EQ(r[42], 0xfe);
    EXPECT_EQ(r[43], 0xff);
    // Two packets count as one transfer.
    EXPECT_EQ(bridge.Counters().transfers, 1u);
    EXPECT_EQ(bridge.Counters().bytes, 100u);
}

TEST_F(BridgeTest, APacketLongerThanSixtyIsRefused) {
    SetUpPorts(0x1fe, 2);
    EXPECT_EQ(Ask(Request(0x42, {{1, 61}}))[1], 0xf9);
    EXPECT_FALSE(bridge.TransferUnderWay());
}

TEST_F(BridgeTest, CancelAbandonsAHalfDoneTransfer) {
    // Four bytes per transaction but two sent: the bridge keeps waiting for the rest and holds the
    // bus.
    SetUpPorts(0x1fe, 4);
    Ask(vbtest::TransferRequest({0x1b, 0x08}));
    EXPECT_TRUE(bridge.TransferUnderWay());
    EXPECT_EQ(Ask(Request(0x10))[3], 0x01);  // the bridge owns the bus
    // Waiting does not help here, as settings stay refused until the transaction is completed or
    // cancelled.
    EXPECT_EQ(Ask(vbtest::SpiSettingsRequest(24000, 0x1fe, 2))[1], 0xf8);
    Ask(Request(0x11));
    EXPECT_FALSE(bridge.TransferUnderWay());
    EXPECT_EQ(Ask(vbtest::SpiSettingsRequest(24000, 0x1fe, 2))[1], 0x00);
    // An abandoned transaction is not counted as a transfer.
    EXPECT_EQ(bridge.Counters().transfers, 0u);
}

struct RouteCase {
    const char* name;
    std::uint16_t active;
    int model1;
    int model2;
    bool reaches1;
    bool reaches2;
    std::uint32_t chipSelects;
};

void PrintTo(const RouteCase& c, std::ostream* out) {
    *out << c.name;
}

class RouteTest : public BridgeTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(RouteTest, ActiveLowChipSelectsChooseTheChips) {
    const RouteCase& c = GetParam();
    chip1.SetModel(c.model1);
    chip2.SetModel(c.model2);
    std::vector<TransferRecord> seen;
    bridge.SetTransferHook([&](const TransferRecord& record) { seen.push_back(record); });
    SetUpPorts(c.active, 2);
    Ask(vbtest::TransferRequest({0x1b, 0x38}));
    Frame();
    Ask(vbtest::TransferRequest());

    // 0x38 leaves 0x80 in register 3 of each chip that heard it; an untouched register still reads
    // 0xff.
    EXPECT_EQ(bridge.Snapshot(1).registers[3] == 0x80, c.reaches1);
    EXPECT_EQ(bridge.Snapshot(2).registers[3] == 0x80, c.reaches2);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].chipSelects, c.chipSelects);
    EXPECT_EQ(seen[0].tx, (std::vector<std::uint8_t>{0x1b, 0x38}));
    // With no key pressed the reply is all ones, also when no chip was selected.
    EXPECT_EQ(seen[0].rx, (std::vector<std::uint8_t>{0xff, 0xff}));
}

INSTANTIATE_TEST_SUITE_P(
    Bridge, RouteTest,
    ::testing::Values(RouteCase{"Port1", 0x1fe, 2, 2, true, false, 1},
                      RouteCase{"Port2", 0x1fd, 2, 2, false, true, 2},
                      RouteCase{"Port2WithoutChipSelectHearsPort1", 0x1fe, 2, 4, true, true, 1},
                      RouteCase{"Port1WithoutChipSelectHearsPort2", 0x1fd, 1, 2, true, true, 2},
                      RouteCase{"NoLineLowReachesNoChip", 0x1ff, 2, 4, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BridgeTest, TwoChipsAnsweringAtOnceAreWiredAnd) {
    chip2.SetModel(4);      // no chip select: answers port 1's transfers too
    chip1.SetKey(8, true);  // chip 1: low byte 0xfe
    chip2.SetKey(0, true);  // chip 2: high byte 0xfe
    // Only port 1 is selected, yet both chips drive the reply. Any 0 wins: 0xfffe & 0xfeff =
    // 0xfefe.
    SetUpPorts(0x1fe, 2);
    Ask(vbtest::TransferRequest({0xff, 0xff}));
    Frame();
    const Report r = Ask(vbtest::TransferRequest());
    EXPECT_EQ(r[4], 0xfe);
    EXPECT_EQ(r[5], 0xfe);
}

TEST_F(BridgeTest, KeyLinesReadOnGp2AndGp4AndChipSelectsGoLowOnlyDuringATransfer) {
    SetUpPorts(0x1fe, 4);
    auto levels = [&] { return Ask(Request(0x31))[4]; };
    // Mask 0x17 covers GP0, GP1, GP2 and GP4, all high at rest. A key line drops while its chip
    // has a key down: bit 2 for chip 1, bit 4 for chip 2.
    EXPECT_EQ(levels() & 0x17, 0x17);
    chip1.SetKey(0, true);
    EXPECT_EQ(levels() & 0x14, 0x10);
    chip2.SetKey(15, true);
    EXPECT_EQ(levels() & 0x14, 0x00);
    chip1.SetKey(0, false);
    // Chip 1's line recovers alone, since key 15 on chip 2 is still held.
    EXPECT_EQ(levels() & 0x14, 0x04);

    Ask(vbtest::TransferRequest({0xff, 0xff}));  // two of four bytes: GP0 stays selected
    EXPECT_EQ(levels() & 0x03, 0x02);
    Frame();
    // The missing two bytes complete the four, and both chip selects are high again.
    Ask(vbtest::TransferRequest({0xff, 0xff}));
    EXPECT_EQ(levels() & 0x03, 0x03);
}

TEST_F(BridgeTest, CountersCountExchangesByCommand) {
    SetUpPorts(0x1fe, 2);
    Ask(vbtest::TransferRequest({0x1b, 0x00}));
    Frame();
    Ask(vbtest::TransferRequest());
    Ask(Request(0x31));
    const BridgeCounters c = bridge.Counters();
    // Two set-up reports, two 0x42 and one 0x31. The empty 0x42 counts as an exchange, not as a
    // transfer.
    EXPECT_EQ(c.exchanges, 5u);
    EXPECT_EQ(c.perCommand[0x21], 1u);
    EXPECT_EQ(c.perCommand[0x40], 1u);
    EXPECT_EQ(c.perCommand[0x42], 2u);
    EXPECT_EQ(c.perCommand[0x31], 1u);
    EXPECT_EQ(c.transfers, 1u);
    EXPECT_EQ(c.bytes, 2u);
    // Just the one Frame(); exchanges add no frame time of their own.
    EXPECT_EQ(c.frameUs, 1000);
    EXPECT_GT(c.clockingUs, 0);
    bridge.ResetCounters();
    EXPECT_EQ(bridge.Counters().exchanges, 0u);
}

// --- answering threads ---

// One two-byte transfer on port 1 carrying `value`, on the calling thread: its one packet
// ends it on the wire (and runs the hook), the next report hands back what it received.
void EndTransfer(BridgeTest& test, std::uint8_t value) {
    test.Ask(vbtest::TransferRequest({0x1b, value}));
    // Without this frame the collecting report could find the bridge still clocking and get a busy
    // answer.
    test.Frame();
    test.Ask(vbtest::TransferRequest());
}

// Every transfer on a thread of its own, started and ended one after another, as the
// demonstrations' threads are: a record the bridge kept per thread would be freed at each
// thread's end, and its vectors with it.
TEST_F(BridgeTest, TransfersOnThreadsThatStartAndEndOneAfterAnotherAreEachToldOnce) {
    std::vector<std::vector<std::uint8_t>> seen;
    bridge.SetTransferHook([&](const TransferRecord& record) { seen.push_back(record.tx); });
    SetUpPorts(0x1fe, 2);
    constexpr int Threads = 200;
    for (int i = 0; i < Threads; ++i) {
        // Joining at once keeps the threads strictly one after another, so `seen` needs no lock.
        // Values 0 to 199 fit a byte and tell the transfers apart.
        std::thread([this, i] { EndTransfer(*this, static_cast<std::uint8_t>(i)); }).join();
    }
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(Threads));
    for (int i = 0; i < Threads; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)],
                  (std::vector<std::uint8_t>{0x1b, static_cast<std::uint8_t>(i)}))
            << "transfer " << i;
    }
    EXPECT_EQ(bridge.Counters().transfers, static_cast<std::uint64_t>(Threads));
}

// The hook runs after the bridge's lock is let go, so another thread may end the next transfer
// while the first hook still reads its record: each hook reads its own.
TEST_F(BridgeTest, AHookStillReadingItsRecordKeepsItWhileAnotherThreadEndsATransfer) {
    std::vector<std::vector<std::uint8_t>> seen;
    bool nested = false;
    bridge.SetTransferHook([&](const TransferRecord& record) {
        if (!nested) {
            // Set before the inner thread starts, because its transfer runs this same hook and
            // would otherwise nest without end.
            nested = true;
            // The outer hook waits in join(), so a bridge that held its lock around the hook would
            // deadlock here.
            std::thread([this] {
                Frame();
                Ask(vbtest::TransferRequest());  // what the first one received
                EndTransfer(*this, 0x22);
            }).join();
        }
        // Read after the inner transfer has ended: a record shared between transfers would now
        // show 0x22 twice.
        seen.push_back(record.tx);
    });
    SetUpPorts(0x1fe, 2);
    std::thread([this] { EndTransfer(*this, 0x11); }).join();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::vector<std::uint8_t>{0x1b, 0x22}));  // the inner one ends first
    EXPECT_EQ(seen[1], (std::vector<std::uint8_t>{0x1b, 0x11}));
}

// --- plug state ---

TEST_F(BridgeTest, UnplugKillsTheOpenGenerationAndPowersTheChipsDown) {
    SetUpPorts(0x1fe, 2);
    // The transfer's reply is left uncollected, so the unplug happens with a transfer pending and
    // register 0 lit.
    Ask(vbtest::TransferRequest({0x1b, 0x08}));
    const std::uint64_t before = bridge.Generation();
    const std::uint64_t changes = bridge.Changes();
    bridge.Unplug();
    Report response{};
    EXPECT_FALSE(bridge.Answer(Request(0x10), response, before));
    EXPECT_FALSE(bridge.Alive(before));
    EXPECT_EQ(bridge.Snapshot(1).registers[0], 0xff);
    EXPECT_FALSE(bridge.Enumerates(0x04d8, 0x00de));
    EXPECT_GT(bridge.Changes(), changes);

    bridge.PlugIn();
    // A replug does not revive an old generation; a host holding one must open the bridge again.
    EXPECT_FALSE(bridge.Answer(Request(0x10), response, before));
    EXPECT_TRUE(bridge.Answer(Request(0x10), response, bridge.Generation()));
    EXPECT_FALSE(bridge.TransferUnderWay());
    // Power-up settings come from non-volatile memory: every pin a GPIO again.
    EXPECT_EQ(Ask(Request(0x20))[4], 0);
}

// Writing the ids leaves the running bridge enumerating under the old pair, and the plug-in swaps
// one for the other.
TEST_F(BridgeTest, StoredIdsTakeEffectAtTheNextPlugIn) {
    Ask(KeyParametersSet());
    EXPECT_TRUE(bridge.Enumerates(0x04d8, 0x00de));
    bridge.Unplug();
    bridge.PlugIn();
    EXPECT_FALSE(bridge.Enumerates(0x04d8, 0x00de));
    EXPECT_TRUE(bridge.Enumerates(0x1234, 0x5678));
}

// --- wire timing ---

TEST(BridgePacingTest, RealTimeSleepsOnTheProgramClockAndAccountedTimeOnlyCounts) {
    struct Case {
        Pacing pacing;
        std::int64_t programUs;  // how far the program clock moved
    };
    for (const Case c : {Case{Pacing::RealTime, 250000}, Case{Pacing::Accounted, 0}}) {
        // A new clock for each case, so that its reading is the time this bridge slept: 250000 us
        // for real time, 0 for accounted.
        testsupport::VirtualClock clock;
        testsupport::ScopedVirtualClock useClock(clock);
        chip::SimulatedChip chip1;
        chip::SimulatedChip chip2;
        SimulatedBridge bridge(chip1, chip2, c.pacing);
        const std::int64_t start = bridge.NowUs();
        bridge.PassTime(250000);
        EXPECT_EQ(bridge.NowUs() - start, 250000);
        EXPECT_EQ(clock.NowUs(), c.programUs);
        EXPECT_EQ(bridge.Counters().frameUs, 250000);
    }
}

// No virtual clock is installed, so a bridge that slept would hold the test for a minute. The real
// clock may also advance between the two readings, hence at least a minute rather than exactly
// one.
TEST(BridgePacingTest, AccountedTimeCostsNothingOnTheRealClock) {
    chip::SimulatedChip chip1;
    chip::SimulatedChip chip2;
    SimulatedBridge bridge(chip1, chip2, Pacing::Accounted);
    const std::int64_t start = bridge.NowUs();
    bridge.PassTime(60 * 1000000LL);  // a minute, accounted
    EXPECT_GE(bridge.NowUs() - start, 60 * 1000000LL);
}

}  // namespace
