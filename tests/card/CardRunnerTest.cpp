// Start and Stop with real demonstration runners on virtual time: the card reaches only
// runners that still run, and can end all of its runners before the bus goes.
#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "bus/SpiBus.h"
#include "platform/MainThread.h"
#include "platform/ShowMessage.h"
#include "platform/TCriticalSection.h"
#include "tests/card/CardFixture.h"
#include "tests/fakes/RecordingBridge.h"
#include "tests/support/VirtualClock.h"

using Command = RecordingBridge::Command;

namespace {

// A guard against a hang only; no test measures real time.
constexpr std::chrono::milliseconds Patience(20000);

struct CardWithRunners : ::testing::Test {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    RecordingBridge bridge;
    SpiBus bus{bridge, true};
    RunnerRegistry runners;
    std::unique_ptr<TTestCard> card = std::make_unique<TTestCard>(nullptr, runners);

    void SetUp() override {
        card->FillLists();
        card->Bind(&bus, 1);
    }
    void TearDown() override {
        // No runner may outlive the bus of this fixture.
        ASSERT_TRUE(card->StopRunners(Patience));
    }
    bool WaitUntilNoRunner() {
        return platform::WaitOnMainThread([this] { return card->LiveRunnerCount() == 0; },
                                          Patience);
    }
};

// With the test thread taking part in virtual time, a runner has made its first step when
// the test thread wakes from a sleep shorter than the runner's 10 ms step sleep.
TEST_F(CardWithRunners, StartRunsTheChosenDemonstrationWithTheShownSettings) {
    {
        testsupport::ScopedParticipant holdTime(clock);
        card->StartClick();
        ASSERT_NE(card->Runner, nullptr);
        EXPECT_EQ(card->LiveRunnerCount(), 1U);
        EXPECT_FALSE(card->StartButton->isEnabled());
        clock.SleepMs(5);
        // Decimal count from 0 on positions 0 to 2, leading positions blank.
        EXPECT_EQ(bridge.Commands(),
                  (std::vector<Command>{{1, 0x1b, 0x00}, {1, 0x01, 0xff}, {1, 0x02, 0xff}}));
        card->StopClick();
        EXPECT_TRUE(card->StartButton->isEnabled());
    }
    ASSERT_TRUE(WaitUntilNoRunner());
    EXPECT_EQ(card->Runner, nullptr);
}

TEST_F(CardWithRunners, TheRunnerGetsThePortAndBothSettingsEvenWhenHidden) {
    card->Bind(&bus, 2);
    card->DemoCombo->setCurrentIndex(1);  // decimal count keeping leading zeros
    card->DemoChange();
    card->LowestDigitEdit->SetValue(2);
    card->WidthEdit->SetValue(2);
    {
        testsupport::ScopedParticipant holdTime(clock);
        card->StartClick();
        clock.SleepMs(5);
        EXPECT_EQ(bridge.Commands(), (std::vector<Command>{{2, 0x1b, 0x20}, {2, 0x1b, 0x30}}));
        card->StopClick();
    }
    ASSERT_TRUE(WaitUntilNoRunner());
}

TEST_F(CardWithRunners, StopAfterTheRunnerEndedOnItsOwnOnlyEnablesStart) {
    bus.Connected() = false;
    card->StartClick();  // ends at its first stop test
    ASSERT_TRUE(WaitUntilNoRunner());
    EXPECT_EQ(card->Runner, nullptr);
    EXPECT_FALSE(card->StartButton->isEnabled());
    card->StopClick();
    EXPECT_TRUE(card->StartButton->isEnabled());
    EXPECT_TRUE(bridge.Commands().empty());
}

TEST_F(CardWithRunners, StopBeforeAnyStartOnlyEnablesStart) {
    card->StartButton->setEnabled(false);
    card->StopClick();
    EXPECT_TRUE(card->StartButton->isEnabled());
    EXPECT_EQ(card->LiveRunnerCount(), 0U);
}

// After Stop, Start may run a second runner beside the one still finishing its step; Stop
// then reaches the newer one, and StopRunners ends both.
TEST_F(CardWithRunners, StopRunnersEndsEveryRunnerTheCardStarted) {
    TTestCard other(nullptr, runners);
    other.FillLists();
    other.Bind(&bus, 2);
    {
        testsupport::ScopedParticipant holdTime(clock);
        card->StartClick();
        clock.SleepMs(5);  // the first runner sleeps after its first step
        card->StopClick();
        card->StartClick();
        other.StartClick();
        clock.SleepMs(2);
        EXPECT_EQ(card->LiveRunnerCount(), 2U);  // the first one has not reached its stop test
        EXPECT_EQ(other.LiveRunnerCount(), 1U);
    }
    EXPECT_TRUE(card->StopRunners(Patience));
    EXPECT_TRUE(other.StopRunners(Patience));
    EXPECT_EQ(card->LiveRunnerCount(), 0U);
    EXPECT_EQ(other.LiveRunnerCount(), 0U);
    EXPECT_EQ(card->Runner, nullptr);
    for (const Command& c : bridge.Commands()) {
        EXPECT_TRUE(c.cs == 1 || c.cs == 2);
    }
}

TEST_F(CardWithRunners, StartWithNoDemonstrationChosenAsksForOne) {
    QStringList messages;
    platform::ScopedMessageCapture capture([&](const QString& text) { messages << text; });
    card->DemoCombo->setCurrentIndex(-1);
    card->StartClick();
    EXPECT_EQ(messages, QStringList{QString::fromUtf8("请选择演示程序")});
    EXPECT_EQ(card->Runner, nullptr);
    EXPECT_EQ(card->LiveRunnerCount(), 0U);
    EXPECT_TRUE(card->StartButton->isEnabled());
}

TEST_F(CardWithRunners, StartBeforeTheFirstConnectionStartsNothing) {
    card = std::make_unique<TTestCard>(nullptr, runners);
    card->FillLists();
    card->StartClick();
    EXPECT_EQ(card->LiveRunnerCount(), 0U);
    EXPECT_TRUE(card->StartButton->isEnabled());
}

}  // namespace
