// The SPI log's writer against stand-in targets: one that hangs, one that fills up and frees
// again, one that fails, one whose reader is slow.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "spilog/SpiLogLine.h"
#include "spilog/SpiLogWriter.h"
#include "tests/fakes/StandInLogTarget.h"

namespace {

using namespace std::chrono_literals;
using Status = SpiLogTarget::Status;
using testfakes::Device;
using testfakes::StandInTarget;

SpiLogRecord Transfer(std::int64_t ms) {
    SpiLogRecord record;
    record.ms = ms;
    record.chipSelect = 1;
    record.tx = {0x1b, static_cast<std::uint8_t>(ms)};
    record.rx = {0xff, 0xff};
    return record;
}

std::string Lines(std::int64_t from, std::int64_t to) {
    std::string text;
    for (std::int64_t ms = from; ms <= to; ++ms) {
        text += SpiLogLine::Format(Transfer(ms)) + "\n";
    }
    return text;
}

// Room in a queue for `lines` lines of one-digit times.
std::size_t RoomFor(std::size_t lines) {
    return lines * Lines(1, 1).size();
}

struct WriterTest : ::testing::Test {
    std::shared_ptr<Device> device = std::make_shared<Device>();
    std::unique_ptr<SpiLogWriter> Make(std::size_t capacity) {
        auto observed = device;
        return std::make_unique<SpiLogWriter>(
            std::make_unique<StandInTarget>(device), "the log",
            [observed](const std::string& why) {
                observed->Set([&] { observed->told.push_back(why); });
            },
            capacity);
    }
};

TEST_F(WriterTest, AddNeverWaitsForATargetThatHangsAndWhatDidNotFitIsToldWhereItWasLost) {
    auto writer = Make(RoomFor(4));
    device->Set([&] { device->hang = true; });
    writer->Add(Transfer(1));
    ASSERT_TRUE(device->WaitFor([&] { return device->writes == 1; }));
    // The target holds the writer: four wait in the queue, the rest are counted.
    for (std::int64_t ms = 2; ms <= 8; ++ms) {
        writer->Add(Transfer(ms));
    }
    EXPECT_EQ(writer->Counts().lost, 3u);
    device->Set([&] { device->hang = false; });
    ASSERT_TRUE(writer->Drain(10s));
    EXPECT_EQ(device->text, Lines(1, 1) + Lines(2, 5) + "8 lost=3\n");
    EXPECT_EQ(writer->Counts().written, 5u);
    EXPECT_TRUE(device->told.empty());
    EXPECT_TRUE(writer->Stop(10s));
}

TEST_F(WriterTest, StopGivesUpATargetThatNeverReturnsAndTheThreadEndsWhenItDoes) {
    auto writer = Make(RoomFor(8));
    device->Set([&] { device->hang = true; });
    writer->Add(Transfer(1));
    ASSERT_TRUE(device->WaitFor([&] { return device->writes == 1; }));
    EXPECT_FALSE(writer->Stop(20ms));
    writer.reset();  // given up: the thread keeps what it uses
    device->Set([&] { device->hang = false; });
    EXPECT_TRUE(device->WaitFor([&] { return device->text == Lines(1, 1); }));
}

TEST_F(WriterTest, AFullTargetIsToldOnceAndResumesWithALineForWhatWasLost) {
    auto writer = Make(RoomFor(16));
    // Room for one line and a half.
    device->Set([&] {
        device->answer = Status::Full;
        device->room = Lines(1, 1).size() + 5;
    });
    for (std::int64_t ms = 1; ms <= 3; ++ms) {
        writer->Add(Transfer(ms));
    }
    ASSERT_TRUE(writer->Drain(10s));
    EXPECT_TRUE(writer->Counts().full);
    writer->Add(Transfer(4));  // tried again: still no room
    ASSERT_TRUE(writer->Drain(10s));
    EXPECT_EQ(writer->Counts().lost, 3u);

    device->Set([&] { device->answer = Status::Written; });
    writer->Add(Transfer(5));
    ASSERT_TRUE(writer->Drain(10s));
    EXPECT_EQ(device->text, Lines(1, 1) + "4 lost=3\n" + Lines(5, 5));
    ASSERT_EQ(device->told.size(), 1u);
    EXPECT_EQ(device->told[0],
              "the log is full (stand-in trouble); transfers are left out of it until there is "
              "room again");
    EXPECT_FALSE(writer->Counts().full);
}

TEST_F(WriterTest, AFailedTargetStopsTheFileForGoodAndIsToldOnce) {
    auto writer = Make(RoomFor(16));
    device->Set([&] { device->answer = Status::Failed; });
    writer->Add(Transfer(1));
    writer->Add(Transfer(2));
    ASSERT_TRUE(writer->Drain(10s));
    writer->Add(Transfer(3));
    ASSERT_TRUE(writer->Drain(10s));
    const SpiLogWriter::Figures figures = writer->Counts();
    EXPECT_TRUE(figures.failed);
    EXPECT_EQ(figures.lost, 3u);
    EXPECT_EQ(device->writes, 1);
    ASSERT_EQ(device->told.size(), 1u);
    EXPECT_EQ(device->told[0], "the log stopped: stand-in trouble; going on without the SPI log");
    EXPECT_TRUE(writer->Stop(10s));
}

// Each kind of trouble is told once: a status with its reason. A target that fills up and
// frees again says nothing new the second time; one that then fails, or fills for another
// reason, does.
TEST_F(WriterTest, EachKindOfTroubleIsToldOnceWhateverCameBefore) {
    struct Answer {
        Status status;
        const char* reason;
    };
    struct Case {
        const char* what;
        std::vector<Answer> answers;  // one a transfer
        std::vector<std::string> told;
    };
    const std::string noRoom =
        "the log is full (no room); transfers are left out of it until "
        "there is room again";
    const std::string tooLarge =
        "the log is full (too large); transfers are left out of it "
        "until there is room again";
    const std::string gone = "the log stopped: gone; going on without the SPI log";
    const Case cases[] = {
        {"full, then failed for good",
         {{Status::Full, "no room"}, {Status::Failed, "gone"}},
         {noRoom, gone}},
        {"full, room, failed for good",
         {{Status::Full, "no room"}, {Status::Written, ""}, {Status::Failed, "gone"}},
         {noRoom, gone}},
        {"full and freed again and again",
         {{Status::Full, "no room"},
          {Status::Written, ""},
          {Status::Full, "no room"},
          {Status::Written, ""},
          {Status::Full, "no room"}},
         {noRoom}},
        {"full for one reason, then for another",
         {{Status::Full, "no room"}, {Status::Written, ""}, {Status::Full, "too large"}},
         {noRoom, tooLarge}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        device = std::make_shared<Device>();
        auto writer = Make(RoomFor(16));
        std::int64_t ms = 0;
        for (const Answer& answer : c.answers) {
            device->Set([&] {
                device->answer = answer.status;
                device->reason = answer.reason;
                device->room = 0;
            });
            writer->Add(Transfer(++ms));
            ASSERT_TRUE(writer->Drain(10s));
        }
        EXPECT_EQ(device->told, c.told);
        // Room again, so that the stop need not wait for it.
        device->Set([&] { device->answer = Status::Written; });
        EXPECT_TRUE(writer->Drain(10s));
        EXPECT_TRUE(writer->Stop(10s));
    }
}

TEST_F(WriterTest, ASlowReaderLosesWhatDoesNotFitAndNothingElse) {
    auto writer = Make(RoomFor(4));
    device->Set([&] { device->answer = Status::Waiting; });
    for (std::int64_t ms = 1; ms <= 10; ++ms) {
        writer->Add(Transfer(ms));
        if (ms == 1) {
            ASSERT_TRUE(device->WaitFor([&] { return device->writes >= 1; }));
        }
    }
    EXPECT_FALSE(writer->Drain(0ms));
    device->Set([&] { device->answer = Status::Written; });
    ASSERT_TRUE(writer->Drain(10s));
    // The first batch waited for the reader, four more queued, five were dropped.
    EXPECT_EQ(device->text, Lines(1, 1) + Lines(2, 5) + "10 lost=5\n");
    EXPECT_TRUE(device->told.empty());
}

}  // namespace
