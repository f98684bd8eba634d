// The recording's lines: each action after a comment with its time of day and a sleep for the
// time since the action before, and a file that fills up or fails told in the recording's
// own words.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "record/ScriptRecorder.h"
#include "tests/fakes/StandInLogTarget.h"
#include "tests/support/VirtualClock.h"

namespace {

using testfakes::Device;
using testfakes::StandInTarget;

const std::regex TimeOfDay("# [0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9]{3}");

struct RecorderTest : ::testing::Test {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    std::shared_ptr<Device> device = std::make_shared<Device>();
    std::unique_ptr<ScriptRecorder> recorder = std::make_unique<ScriptRecorder>(
        std::make_unique<StandInTarget>(device), "the recording \"stand-in\"",
        [this](const std::string& why) { device->Set([&] { device->told.push_back(why); }); });

    // The lines the target took, the time comments checked and left out.
    std::vector<std::string> Commands() {
        EXPECT_TRUE(recorder->WaitWritten(std::chrono::seconds(10)));
        std::vector<std::string> commands;
        std::lock_guard<std::mutex> lock(device->mutex);
        std::istringstream in(device->text);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("# ", 0) == 0 && line.find("lost=") == std::string::npos) {
                EXPECT_TRUE(std::regex_match(line, TimeOfDay)) << line;
                continue;
            }
            commands.push_back(line);
        }
        return commands;
    }
    std::size_t Comments() {
        std::lock_guard<std::mutex> lock(device->mutex);
        std::size_t count = 0;
        std::istringstream in(device->text);
        for (std::string line; std::getline(in, line);) {
            count += std::regex_match(line, TimeOfDay) ? 1 : 0;
        }
        return count;
    }
};

TEST_F(RecorderTest, EachActionComesAfterItsTimeAndTheSleepSinceTheOneBefore) {
    clock.SleepMs(1500);
    recorder->RegisterWritten(1, 0x1b, 0x27);
    recorder->DemoStarted(2, 8, 1, 4);  // no time passed: no sleep
    clock.SleepMs(250);
    recorder->DemoStopped(2);
    clock.SleepMs(12);
    recorder->RegisterWritten(2, 0x20, 0xff);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"sleep 1500ms", "write 1 0x1b 0x27",
                                                    "demo 2 8 lowest 1 width 4 &", "sleep 250ms",
                                                    "stop 2", "sleep 12ms", "write 2 0x20 0xff"}));
    EXPECT_EQ(Comments(), 4u);
}

TEST_F(RecorderTest, NothingIsRecordedOnceClosed) {
    recorder->RegisterWritten(1, 0x00, 0x01);
    EXPECT_TRUE(recorder->Close());
    recorder->RegisterWritten(1, 0x00, 0x02);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"write 1 0x00 0x01"}));
}

TEST_F(RecorderTest, AFileThatFailsIsToldOnceInTheRecordingsWords) {
    device->Set([&] { device->answer = SpiLogTarget::Status::Failed; });
    recorder->RegisterWritten(1, 0x1b, 0x27);
    recorder->WaitWritten(std::chrono::seconds(10));
    recorder->RegisterWritten(1, 0x1b, 0x28);
    recorder->Close(std::chrono::seconds(10));
    std::lock_guard<std::mutex> lock(device->mutex);
    EXPECT_EQ(device->told, (std::vector<std::string>{
                                "the recording \"stand-in\" stopped: stand-in trouble; going on "
                                "without the recording"}));
}

TEST_F(RecorderTest, AFullFileSaysActionsAreLeftOutAndMarksTheLossInAComment) {
    device->Set([&] {
        device->answer = SpiLogTarget::Status::Full;
        device->room = 0;
    });
    clock.SleepMs(40);
    recorder->RegisterWritten(1, 0x1b, 0x27);
    ASSERT_TRUE(device->WaitFor([&] { return !device->told.empty(); }));
    device->Set([&] { device->answer = SpiLogTarget::Status::Written; });
    recorder->RegisterWritten(1, 0x1b, 0x28);
    const std::vector<std::string> commands = Commands();
    {
        std::lock_guard<std::mutex> lock(device->mutex);
        EXPECT_EQ(device->told,
                  (std::vector<std::string>{"the recording \"stand-in\" is full (stand-in "
                                            "trouble); actions are left out of it until there "
                                            "is room again"}));
    }
    // The three lines of the lost write are told in a comment, so the file still plays.
    EXPECT_EQ(commands, (std::vector<std::string>{"# 40 lost=3", "write 1 0x1b 0x28"}));
}

TEST(RecorderFile, AFileThatCannotBeOpenedSaysWhyInTheRecordingsWords) {
    platform::Reason error;
    EXPECT_EQ(ScriptRecorder::Open("/nonexistent-folder/rec.txt", &error, {}), nullptr);
    EXPECT_EQ(
        error.English().rfind("cannot write the recording \"/nonexistent-folder/rec.txt\": ", 0),
        0u)
        << error.English();
    EXPECT_EQ(error.Chinese().rfind("操作记录\"/nonexistent-folder/rec.txt\"无法写入：", 0), 0u)
        << error.Chinese();
}

TEST(RecorderLines, TheTimeCommentHasTheMillisecondsOfTheTimeGiven) {
    const auto at = std::chrono::system_clock::time_point(std::chrono::milliseconds(86400123));
    const std::string comment = ScriptRecorder::TimeComment(at);
    EXPECT_TRUE(std::regex_match(comment, TimeOfDay)) << comment;
    EXPECT_EQ(comment.substr(comment.size() - 4), ".123");
}

}  // namespace
