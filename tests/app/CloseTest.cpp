// Closing the window ends within its bound whatever the SPI log's file does: a file that
// hangs never holds up a bus user or the close.
#include <gtest/gtest.h>

#include <QComboBox>
#include <chrono>
#include <memory>

#include "app/main_form.h"
#include "bus/LoggingBridge.h"
#include "bus/SpiLog.h"
#include "card/testCard.h"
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

}  // namespace
