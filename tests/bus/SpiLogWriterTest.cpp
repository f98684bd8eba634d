// The SPI log's writer against stand-in targets: one that hangs, one that fills up and frees
// again, one that fails, one whose reader is slow.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bus/SpiLogWriter.h"

namespace {

using namespace std::chrono_literals;
using Status = SpiLogTarget::Status;

// What a stand-in target took and how it behaves; shared with the writer's thread, which may
// outlive the test when it was given up.
struct Device {
    std::mutex mutex;
    std::condition_variable changed;
    std::string text;  // what it took
    int writes = 0;
    bool hang = false;                // Write does not return until this is cleared
    Status answer = Status::Written;  // for Full, Waiting and Failed it takes `room` bytes
    std::size_t room = 0;
    std::vector<std::string> told;  // what the observer heard

    template <typename Done>
    bool WaitFor(Done done) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 10s, done);
    }
    void Set(const std::function<void()>& change) {
        std::lock_guard<std::mutex> lock(mutex);
        change();
        changed.notify_all();
    }
};

class StandInTarget final : public SpiLogTarget {
  public:
    explicit StandInTarget(std::shared_ptr<Device> device) : device_(std::move(device)) {}
    Outcome Write(std::string_view text, std::chrono::milliseconds) override {
        std::unique_lock<std::mutex> lock(device_->mutex);
        ++device_->writes;
        device_->changed.notify_all();
        device_->changed.wait(lock, [&] { return !device_->hang; });
        struct Notify {
            std::condition_variable& changed;
            ~Notify() { changed.notify_all(); }
        } notify{device_->changed};
        if (device_->answer == Status::Written) {
            device_->text += text;
            return {Status::Written, text.size(), {}};
        }
        // Whole lines up to the room there is.
        const std::size_t end = text.substr(0, device_->room).rfind('\n');
        const std::size_t taken = end == std::string_view::npos ? 0 : end + 1;
        device_->text += text.substr(0, taken);
        device_->room -= taken;
        return {device_->answer, taken, "stand-in trouble"};
    }

  private:
    std::shared_ptr<Device> device_;
};

SpiLog::Record Transfer(std::int64_t ms) {
    SpiLog::Record record;
    record.ms = ms;
    record.chipSelect = 1;
    record.tx = {0x1b, static_cast<std::uint8_t>(ms)};
    record.rx = {0xff, 0xff};
    return record;
}

std::string Lines(std::int64_t from, std::int64_t to) {
    std::string text;
    for (std::int64_t ms = from; ms <= to; ++ms) {
        text += SpiLog::FormatLine(Transfer(ms)) + "\n";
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
