// The runner as a thread: when it ends after a stop request or a lost connection, a start
// while disconnected, and two runners sharing the bus.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/demos/DemoBench.h"
#include "tests/support/LockProbe.h"

namespace {

struct StopCase {
    const char* name;
    std::int32_t demo;
    std::int32_t lowest;
    std::int32_t width;
    std::int64_t stopAtMs;
    std::int64_t endsAtMs;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

// Every wait of 10 ms or a pause ends within 10 ms; a longer plain sleep runs out first.
const StopCase kStopCases[] = {
    {"DecCountBetweenTwoValues", DecCount, 0, 3, 505, 510},
    {"DecCountInThePauseAfterAPass", DecCount, 0, 1, 555, 560},
    {"HexCountBetweenTwoValues", HexCount, 0, 2, 1205, 1210},
    {"GroupWriteAfterAChaseStep", GroupWrite, 0, 0, 1003, 1050},
    {"GroupWriteAfterTheOneSecondHold", GroupWrite, 0, 0, 2405, 3400},
    {"GroupWriteInThePauseBetweenCycles", GroupWrite, 0, 0, 12805, 12810},
    {"SegmentAddressAfterADecimalPointStep", SegmentAddress, 0, 4, 305, 400},
    {"SegmentAddressAtTheFirstStopTestOfTheOutline", SegmentAddress, 0, 4, 1605, 1630},
    {"ExtendedDigitsInASettingAlone", ExtendedDigits, 0, 0, 3005, 3010},
    {"ExtendedDigitsInASettingWithANumber", ExtendedDigits, 0, 0, 12005, 12010},
    {"DigitBlinkInADigitsPause", DigitBlink, 0, 4, 1005, 1010},
    {"SegmentBlinkInTheFirstPause", SegmentBlink, 0, 0, 1005, 1010},
    {"DateTimeWhileScrollingIn", DateTime, 0, 6, 1005, 1010},
    {"DateTimeWhileKeepingCurrent", DateTime, 0, 6, 5555, 5560},
};

class RunnerStop : public DemoBench, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RunnerStop, EndsAtTheNextStopTest) {
    const StopCase& c = GetParam();
    Runner& runner = Start(1, c.demo, c.lowest, c.width);
    RunUntil(c.stopAtMs);
    Stop();
    EXPECT_EQ(runner.endedAtMs, c.endsAtMs);
}

INSTANTIATE_TEST_SUITE_P(Demos, RunnerStop, ::testing::ValuesIn(kStopCases),
                         [](const auto& info) { return std::string(info.param.name); });

class RunnerStart : public DemoBench, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(RunnerStart, WhileDisconnectedSendsNothingAndEndsAtOnce) {
    bus.Connected() = false;
    Runner& runner = Start(1, GetParam(), 0, 4);
    WaitForEnd();
    EXPECT_EQ(runner.endedAtMs, 0);
    EXPECT_TRUE(bridge.Records().empty());
}

TEST_P(RunnerStart, AStopBeforeTheFirstTestEndsAtOnce) {
    // Only the date and time darken the display before their first stop test.
    Runner& runner = Create(2, GetParam(), 0, 4);
    runner.thread->Terminate();
    runner.thread->Start();
    WaitForEnd();
    EXPECT_EQ(runner.endedAtMs, 0);
    const std::vector<Sent> expected =
        GetParam() == DateTime ? std::vector<Sent>{{0, 2, {{0x1d, 0xff}}}} : std::vector<Sent>{};
    EXPECT_EQ(SentTransfers(), expected);
}

// A bridge call that throws ends the runner; the bus it held is free again.
TEST_P(RunnerStart, AThrowingBridgeCallEndsTheRunnerAndLeavesTheBusFree) {
    bridge.throwOn = RecordingBridge::Call::Transfer;
    Runner& runner = Start(1, GetParam(), 0, 4);
    WaitForEnd();
    EXPECT_TRUE(runner.ended);
    EXPECT_EQ(bridge.CountOf(RecordingBridge::Call::Transfer), 1u);
    EXPECT_FALSE(LockIsHeld(bus.Lock()));
}

INSTANTIATE_TEST_SUITE_P(EveryDemo, RunnerStart, ::testing::Range(0, 9));

TEST_F(DemoBench, DateTimeStartedWhileDisconnectedStillBuildsItsTextFirst) {
    bus.Connected() = false;
    Runner& runner = Create(1, DateTime, 0, 6);
    std::array<std::uint8_t, 33> seen{};
    runner.thread->OnTerminate = [&] {  // the runner waits for this, so it is still there
        seen = TTestsProbe::SegBuf(*runner.thread);
        runner.ended = true;
    };
    runner.thread->Start();
    WaitForEnd();
    std::array<std::uint8_t, 33> dark{};
    dark.fill(0xff);
    EXPECT_EQ(seen, dark);
}

struct LossCase {
    const char* name;
    std::int32_t demo;
    std::int32_t width;
    std::int64_t lossAtMs;
    std::int64_t endsAtMs;
};

void PrintTo(const LossCase& c, std::ostream* out) {
    *out << c.name;
}

class RunnerLoss : public DemoBench, public ::testing::WithParamInterface<LossCase> {};

TEST_P(RunnerLoss, EndsWithoutSendingMore) {
    const LossCase& c = GetParam();
    Runner& runner = Start(1, c.demo, 0, c.width);
    RunUntil(c.lossAtMs);
    const std::size_t sentBefore = SentTransfers().size();
    bus.Connected() = false;  // as the channel or the monitor clears it
    WaitForEnd();
    EXPECT_EQ(runner.endedAtMs, c.endsAtMs);
    EXPECT_EQ(SentTransfers().size(), sentBefore);
}

INSTANTIATE_TEST_SUITE_P(Demos, RunnerLoss,
                         ::testing::Values(LossCase{"Counting", DecCount, 3, 505, 510},
                                           // its clean-up is lost with the connection
                                           LossCase{"DigitBlink", DigitBlink, 4, 1005, 1010}),
                         [](const auto& info) { return std::string(info.param.name); });

// A loss the runner sleeps through still ends it: the connection it ran on is gone, even
// though a new one came up before it woke.
TEST_F(DemoBench, AShortLossDuringASleepEndsTheRunnerWhenItWakes) {
    Runner& runner = Start(1, GroupWrite, 0, 4);
    RunUntil(2500);  // inside the one-second hold after the chase, 2400 to 3400
    const std::size_t sentBefore = SentTransfers().size();
    bus.Connected() = false;
    RunUntil(2550);
    bus.BeginConnection();  // as the monitor does when the bridge is back
    RunUntil(3390);
    EXPECT_FALSE(runner.ended);  // a plain sleep is not cut short
    RunUntil(3500);              // it woke at 3400
    EXPECT_EQ(SentTransfers().size(), sentBefore);
    WaitForEnd();
    EXPECT_TRUE(runner.ended);
}

// The digits a decimal count with blanked leading zeros must show, worked out apart from the
// runner's own display routine.
std::vector<Cmd> DecimalWindow(std::uint32_t value, int lowest, int width) {
    std::vector<Cmd> out;
    std::uint32_t rest = value;
    for (int k = 0; k < width; ++k) {
        const auto position = static_cast<std::uint8_t>(lowest + k);
        if (k == 0 || rest != 0) {
            out.push_back({0x1b, static_cast<std::uint8_t>(position * 16 + rest % 10)});
        } else {
            out.push_back({position, 0xff});
        }
        rest /= 10;
    }
    return out;
}

TEST_F(DemoBench, TwoRunnersOnTheTwoPortsNeverShareOrSplitABatch) {
    Start(1, DecCount, 0, 4);
    Start(2, HexCount, 8, 2);
    RunUntil(3005);
    Stop();

    std::vector<Sent> port1;
    std::vector<Sent> port2;
    for (const Sent& s : SentTransfers()) {
        (s.cs == 1 ? port1 : port2).push_back(s);
        EXPECT_TRUE(s.cs == 1 || s.cs == 2) << s;
    }
    // Port 1 counts 0 to 300 in decimal, one value every 10 ms, four positions a value.
    ASSERT_EQ(port1.size(), 301u);
    for (std::uint32_t i = 0; i < port1.size(); ++i) {
        EXPECT_EQ(port1[i], (Sent{10 * std::int64_t{i}, 1, DecimalWindow(i, 0, 4)}));
    }
    // Port 2 counts 00 to ff in hexadecimal at positions 8 and 9, then pauses.
    ASSERT_EQ(port2.size(), 256u);
    for (std::uint32_t i = 0; i < port2.size(); ++i) {
        const Sent expected{10 * std::int64_t{i},
                            2,
                            {{0x1b, static_cast<std::uint8_t>(0x80 | (i & 0xf))},
                             {0x1b, static_cast<std::uint8_t>(0x90 | (i >> 4))}}};
        EXPECT_EQ(port2[i], expected);
    }
}

}  // namespace
