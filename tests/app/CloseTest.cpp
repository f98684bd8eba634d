// Closing the window ends within its bound whatever the bridge or the SPI log's file does:
// a file that hangs never holds up a bus user or the close, and a bridge call that does not
// return leaves its threads behind instead of keeping the window from closing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/main_form.h"
#include "bus/LoggingBridge.h"
#include "card/testCard.h"
#include "spilog/SpiLog.h"
#include "tests/app/WindowFixture.h"
#include "tests/fakes/RecordingBridge.h"
#include "tests/fakes/StandInLogTarget.h"
#include "tests/support/VirtualClock.h"

namespace {

using namespace std::chrono_literals;
using Call = RecordingBridge::Call;

void StartDemonstration(TTestCard* card) {
    card->DemoCombo->setCurrentIndex(0);  // decimal count: a transfer every step
    card->DemoChange();
    card->StartClick();
    ASSERT_EQ(card->LiveRunnerCount(), 1u);
}

// The window over the recording bridge seen through the SPI log, whose file is a stand-in.
struct LoggedWindowTest : ::testing::Test {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    RecordingBridge bridge;
    SpiLog log;
    LoggingBridge logging{bridge, log};
    std::shared_ptr<testfakes::Device> file = std::make_shared<testfakes::Device>();
    std::optional<testsupport::ScopedParticipant> holdTime;
    std::unique_ptr<TForm1> form;

    void SetUp() override {
        log.OpenTarget(std::make_unique<testfakes::StandInTarget>(file), "the stand-in");
        holdTime.emplace(clock);
        form = std::make_unique<TForm1>(nullptr, logging);
        form->FormCreate();
        clock.SleepMs(60);  // the first poll connects
        ASSERT_TRUE(form->Connected);
    }
    void TearDown() override {
        holdTime.reset();
        form.reset();
        file->Set([&] { file->hang = false; });
    }
};

TEST_F(LoggedWindowTest, AFileThatHangsHoldsUpNoTransferAndNotTheClose) {
    file->Set([&] { file->hang = true; });
    log.Add(1, nullptr, 0, nullptr, 0);
    ASSERT_TRUE(file->WaitFor([&] { return file->writes > 0; }));  // the writer is stuck
    // Far more transfers than the log's queue holds, each logged while the bus lock is held.
    for (int i = 0; i < 20000; ++i) {
        form->Card1->WriteRegister(0x1b, static_cast<std::uint8_t>(i));
    }
    StartDemonstration(form->Card2);
    clock.SleepMs(500);
    EXPECT_GT(bridge.CountOf(Call::Transfer), 20000u);
    holdTime.reset();
    form->close();
    EXPECT_FALSE(form->ThreadsRemain());
    EXPECT_FALSE(log.CloseFile(50ms));  // the file's writer is given up, not waited for
}

// A bridge whose device count does not return until the test lets it.
struct StallingBridge {
    std::mutex mutex;
    std::condition_variable changed;
    bool stall = false;
    bool stalled = false;

    void Install(RecordingBridge& bridge) {
        bridge.onCall = [this](Call call) {
            std::unique_lock<std::mutex> lock(mutex);
            if (call != Call::CountBridges || !stall) {
                return;
            }
            stalled = true;
            changed.notify_all();
            changed.wait(lock, [this] { return !stall; });
        };
    }
    void Let() {
        std::lock_guard<std::mutex> lock(mutex);
        stall = false;
        changed.notify_all();
    }
};

using WindowCloseTest = WindowFixture;

TEST_F(WindowCloseTest, ABridgeThatDoesNotAnswerLeavesItsThreadsBehindAndTheWindowCloses) {
    StallingBridge stalling;
    stalling.Install(bridge);
    Build(1);
    Poll();
    ASSERT_TRUE(form->Connected);
    StartDemonstration(form->Card1);
    {
        std::lock_guard<std::mutex> lock(stalling.mutex);
        stalling.stall = true;
    }
    holdTime.reset();  // the monitor polls again and is stuck in the bridge, holding the bus
    {
        std::unique_lock<std::mutex> lock(stalling.mutex);
        ASSERT_TRUE(stalling.changed.wait_for(lock, 10s, [&] { return stalling.stalled; }));
    }
    form->close();
    EXPECT_TRUE(form->ThreadsRemain());  // the monitor and the demonstration were left

    // Once the bridge answers, a later stop ends them.
    stalling.Let();
    EXPECT_TRUE(form->TheSession().Stop(std::chrono::steady_clock::now() + 10s));
    EXPECT_FALSE(form->ThreadsRemain());
}

}  // namespace
