/*
 * Checks the virtual board from its USB side, as a HID driver meets it: finding and opening the
 * bridge, exchanging reports, unplugging, injected faults and the wire log. A write queues one
 * answer and a read takes the oldest; reads return the report size, 0 when nothing came in time,
 * or -1 once the device is gone. Time spent on the bus is added to the bridge's own time while the
 * virtual clock stands still, so timeouts and frame costs can be checked exactly. The fault plan
 * is also tested alone, without a board.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/VirtualClock.h"
#include "tests/virtualboard/Reports.h"
#include "virtualboard/VirtualBoard.h"
#include "virtualboard/VirtualHidDevice.h"

using namespace virtualboard;
using vbtest::Request;

namespace {

constexpr std::uint16_t Vid = 0x04d8;
constexpr std::uint16_t Pid = 0x00de;

struct HidBusTest : ::testing::Test {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    VirtualBoard board{Pacing::Accounted};

    std::unique_ptr<hid::HidDevice> Open() {
        // The starting text shows up in the failure message if Open() fails without giving a
        // reason. A null device is still returned, so the calling test would go on with it.
        std::string why = "unset";
        auto device = board.HidBus().Open(Vid, Pid, 0, &why);
        EXPECT_NE(device, nullptr) << why;
        return device;
    }
    // One exchange: the result of the read, and the response in `response`.
    static int Exchange(hid::HidDevice& device, const Report& request, Report& response) {
        EXPECT_EQ(device.WriteReport(request.data()), hid::ReportSize);
        return device.ReadReport(response.data(), 250);
    }
};

TEST_F(HidBusTest, CountsTheBridgeWhilePluggedInWithItsIds) {
    EXPECT_EQ(board.HidBus().Count(Vid, Pid), 1);
    // The vendor id matches and the product id is off by one, so both have to agree for the bridge
    // to be counted.
    EXPECT_EQ(board.HidBus().Count(Vid, 0x00df), 0);
    board.Unplug();
    EXPECT_EQ(board.HidBus().Count(Vid, Pid), 0);
    std::string why;
    EXPECT_EQ(board.HidBus().Open(Vid, Pid, 0, &why), nullptr);
    EXPECT_FALSE(why.empty());
    board.PlugIn();
    EXPECT_EQ(board.HidBus().Count(Vid, Pid), 1);
}

TEST_F(HidBusTest, AWriteIsAnsweredByOneReportAndAReadWithNothingPendingTimesOut) {
    auto device = Open();
    Report response{};
    EXPECT_EQ(Exchange(*device, Request(0x10), response), hid::ReportSize);
    EXPECT_EQ(response[0], 0x10);

    const std::int64_t before = board.Bridge().NowUs();
    EXPECT_EQ(device->ReadReport(response.data(), 250), 0);
    EXPECT_EQ(board.Bridge().NowUs() - before, 250000);  // the timeout passed as bridge time
    EXPECT_EQ(clock.NowUs(), 0);                         // without stopping the clock
    // A timeout of 0 only asks whether an answer is waiting.
    EXPECT_EQ(device->ReadReport(response.data(), 0), 0);
}

TEST_F(HidBusTest, AnswersNotReadAreKeptInOrderUpToTheQueueAndThenTheOldestIsLost) {
    auto device = Open();
    // Taken from the device's own constant, so the test still writes exactly one report too many
    // if the queue's size changes.
    constexpr int Queued = static_cast<int>(VirtualHidDevice::QueuedAnswers);
    // 0x10 first, then a run of 0x41 and 0x31 by turns: one more than the queue holds.
    ASSERT_EQ(device->WriteReport(Request(0x10).data()), hid::ReportSize);
    for (int i = 0; i < Queued; ++i) {
        // The last of these writes finds the queue full and still succeeds: the loss falls on the
        // oldest answer, not on the writer.
        ASSERT_EQ(device->WriteReport(Request(i % 2 == 0 ? 0x41 : 0x31).data()), hid::ReportSize);
    }
    Report response{};
    for (int i = 0; i < Queued; ++i) {
        ASSERT_EQ(device->ReadReport(response.data(), 0), hid::ReportSize) << i;
        EXPECT_EQ(response[0], i % 2 == 0 ? 0x41 : 0x31) << i;  // the 0x10 answer went
    }
    EXPECT_EQ(device->ReadReport(response.data(), 0), 0);
    EXPECT_EQ(Exchange(*device, Request(0x10), response), hid::ReportSize);  // and on it goes
    EXPECT_EQ(response[0], 0x10);
}

TEST_F(HidBusTest, EveryExchangeCostsOneUsbFrame) {
    auto device = Open();
    Report response{};
    const std::int64_t before = board.Bridge().NowUs();
    for (int i = 0; i < 5; ++i) {
        Exchange(*device, Request(0x41), response);
    }
    // Five exchanges at one frame of 1000 us each.
    EXPECT_EQ(board.Bridge().NowUs() - before, 5000);
}

TEST_F(HidBusTest, UnplugKillsTheOpenDeviceForGoodAndReplugNeedsANewOpen) {
    auto device = Open();
    board.Unplug();
    Report response{};
    EXPECT_FALSE(device->StillAttached());
    EXPECT_EQ(device->WriteReport(Request(0x10).data()), -1);
    // Gone is -1 at once, unlike the 0 of a timeout; a caller can tell a lost board from a slow
    // one by it.
    EXPECT_EQ(device->ReadReport(response.data(), 250), -1);

    board.PlugIn();
    // Plugging in again doesn't revive the old handle. Only a device opened after the replug is
    // attached.
    EXPECT_FALSE(device->StillAttached());
    EXPECT_EQ(device->WriteReport(Request(0x10).data()), -1);
    auto fresh = Open();
    EXPECT_TRUE(fresh->StillAttached());
    EXPECT_EQ(Exchange(*fresh, Request(0x10), response), hid::ReportSize);
}

TEST_F(HidBusTest, AResponseWaitingWhenTheBoardIsUnpluggedIsNotDelivered) {
    auto device = Open();
    ASSERT_EQ(device->WriteReport(Request(0x10).data()), hid::ReportSize);
    // The answer was already queued, yet the unplugging takes precedence and the read fails
    // instead of delivering it.
    board.Unplug();
    Report response{};
    EXPECT_EQ(device->ReadReport(response.data(), 250), -1);
}

// One fault with the command it strikes and another that must pass while it is armed. In the cases
// below each otherCommand is itself the target of a different fault, so a fault that struck the
// wrong command would show.
struct FaultCase {
    const char* name;
    Fault fault;
    std::uint8_t command;
    std::uint8_t otherCommand;
};

// GoogleTest finds this by its name and argument types and prints the case's name instead of its
// raw bytes.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class FaultTest : public HidBusTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, FailNextLosesTheNextRequestOfItsCommandOnly) {
    auto device = Open();
    board.FailNext(GetParam().fault);
    Report response{};
    // The other command goes first, which proves that it neither fails nor uses up the armed
    // fault.
    EXPECT_EQ(Exchange(*device, Request(GetParam().otherCommand), response), hid::ReportSize);
    // The write still reports full success, as Exchange() checks; the loss shows only as a read
    // that times out.
    EXPECT_EQ(Exchange(*device, Request(GetParam().command), response), 0);  // lost: times out
    EXPECT_EQ(Exchange(*device, Request(GetParam().command), response), hid::ReportSize);
    EXPECT_EQ(response[0], GetParam().command);
    EXPECT_EQ(board.Faults().Fired(GetParam().fault), 1u);
    // Two requests with this command were written, but the bridge counts 1: the lost one never
    // reached it.
    EXPECT_EQ(board.Bridge().Counters().perCommand[GetParam().command], 1u);
    EXPECT_TRUE(device->StillAttached());
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest,
                         ::testing::Values(FaultCase{"StatusPoll", Fault::StatusPoll, 0x10, 0x31},
                                           FaultCase{"Transfer", Fault::Transfer, 0x42, 0x10},
                                           FaultCase{"PinRead", Fault::PinRead, 0x31, 0x42}),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<bool> LossPattern(std::uint32_t seed, double p, int requests) {
    // A new plan for each call, so that equal arguments start from the same random state and the
    // patterns can be compared.
    FaultPlan plan;
    plan.FailWithProbability(Fault::PinRead, p, seed);
    std::vector<bool> lost;
    for (int i = 0; i < requests; ++i) {
        lost.push_back(plan.TakeFailure(0x31));
        EXPECT_FALSE(plan.TakeFailure(0x42));  // other commands pass
    }
    return lost;
}

TEST(FaultPlanTest, ProbabilityFromASeedLosesTheSameRequestsEachRun) {
    const std::vector<bool> first = LossPattern(7, 0.25, 400);
    EXPECT_EQ(LossPattern(7, 0.25, 400), first);
    EXPECT_NE(LossPattern(8, 0.25, 400), first);
    const auto lost = std::count(first.begin(), first.end(), true);
    // At 0.25 about 100 of the 400 requests should be lost. The bounds leave 40 either way, and
    // with a fixed seed the count is the same in every run.
    EXPECT_GT(lost, 60);
    EXPECT_LT(lost, 140);
    const std::vector<bool> none = LossPattern(7, 0.0, 100);
    EXPECT_EQ(std::count(none.begin(), none.end(), true), 0);
}

TEST(FaultPlanTest, OneShotFailuresAddUpAndClearDisarmsThem) {
    FaultPlan plan;
    plan.FailNext(Fault::Transfer);
    plan.FailNext(Fault::Transfer);
    EXPECT_EQ(plan.Armed(Fault::Transfer), 2);
    EXPECT_TRUE(plan.TakeFailure(0x42));
    // Two were armed and one has fired; Clear() drops the other. It leaves the history alone, so
    // Fired() still reads 1 below.
    plan.Clear();
    EXPECT_FALSE(plan.TakeFailure(0x42));
    EXPECT_EQ(plan.Fired(Fault::Transfer), 1u);
}

TEST_F(HidBusTest, ABridgeThatCannotBeOpenedSaysWhyUntilTheFaultIsLifted) {
    board.SetOpenRefused(true);
    EXPECT_EQ(board.HidBus().Count(Vid, Pid), 1);  // present, yet refusing
    std::string why;
    EXPECT_EQ(board.HidBus().Open(Vid, Pid, 0, &why), nullptr);
    EXPECT_EQ(why, FaultPlan::RefusalReason());
    board.SetOpenRefused(false);
    EXPECT_NE(board.HidBus().Open(Vid, Pid, 0, &why), nullptr);
    // The reason left by the refused attempt is still in the string, so a successful open has to
    // empty it.
    EXPECT_TRUE(why.empty());
}

TEST_F(HidBusTest, OnlyIndexZeroExists) {
    std::string why;
    EXPECT_EQ(board.HidBus().Open(Vid, Pid, 1, &why), nullptr);
    EXPECT_FALSE(why.empty());
}

TEST_F(HidBusTest, TheWireLogRecordsEachTransactionWithItsChipSelect) {
    auto device = Open();
    Report response{};
    Exchange(*device, vbtest::BoardPinSettings(), response);
    // In 0x1fd bit 1 is the one cleared, which selects port 2 and appears in the log as cs=2.
    Exchange(*device, vbtest::SpiSettingsRequest(1000000, 0x1fd, 2), response);
    Exchange(*device, vbtest::TransferRequest({0x1b, 0x27}), response);
    Exchange(*device, vbtest::TransferRequest(), response);
    const auto records = board.WireLog().Records();
    // Four exchanges leave just one transfer line after the open: the settings reports add none,
    // and the two transfer requests belong to one transaction.
    ASSERT_EQ(records.size(), 2u);
    // Frames are accounted as bridge time, so the program clock still reads 0 ms.
    EXPECT_EQ(SpiLog::FormatLine(records[0]), "0 open");
    EXPECT_EQ(SpiLog::FormatLine(records[1]), "0 cs=2 tx=1b 27 rx=ff ff");
}

}  // namespace
