#include "mcp2210/ReportWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using std::chrono::milliseconds;

// Holds the writes made through it until opened, as a device that takes no reports holds
// hidraw's write. Waits are bounded, so a failed test still ends.
class Gate {
  public:
    void Open() {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    void Pass() {
        std::unique_lock<std::mutex> hold(mutex_);
        changed_.wait_for(hold, std::chrono::seconds(10), [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// What the writer did with the device: the writes made, and when it was closed.
struct Device {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<unsigned char>> writes;
    int result = 65;
    int closes = 0;
    std::shared_ptr<Gate> gate;  // null: writes end at once

    bool ClosedWithin(milliseconds limit) {
        std::unique_lock<std::mutex> hold(mutex);
        return changed.wait_for(hold, limit, [this] { return closes > 0; });
    }
};

std::unique_ptr<mcp2210::ReportWriter> WriterOf(const std::shared_ptr<Device>& device) {
    return std::make_unique<mcp2210::ReportWriter>(
        [device](const unsigned char* data, std::size_t length) {
            if (device->gate) {
                device->gate->Pass();
            }
            std::lock_guard<std::mutex> hold(device->mutex);
            device->writes.emplace_back(data, data + length);
            return device->result;
        },
        [device] {
            {
                std::lock_guard<std::mutex> hold(device->mutex);
                ++device->closes;
            }
            device->changed.notify_all();
        });
}

const unsigned char Report[3] = {0x00, 0x10, 0x42};
// Long enough for any machine when the write ends by itself; short where it must run out.
constexpr milliseconds Ample{10000};
constexpr milliseconds Short{20};

TEST(ReportWriter, AWriteThatEndsInTimeGivesItsOwnResultAndSendsTheBytes) {
    for (const int result : {65, 0, -1}) {
        SCOPED_TRACE(result);
        auto device = std::make_shared<Device>();
        device->result = result;
        auto writer = WriterOf(device);
        EXPECT_EQ(writer->Write(Report, sizeof Report, Ample), result);
        writer.reset();
        ASSERT_EQ(device->writes.size(), 1u);
        EXPECT_EQ(device->writes[0], std::vector<unsigned char>(Report, Report + sizeof Report));
        EXPECT_EQ(device->closes, 1);
    }
}

TEST(ReportWriter, AReportLongerThanAnyDevicesIsRefusedUnsent) {
    auto device = std::make_shared<Device>();
    auto writer = WriterOf(device);
    const std::vector<unsigned char> tooLong(mcp2210::ReportWriter::MaxLength + 1, 0x55);
    EXPECT_EQ(writer->Write(tooLong.data(), tooLong.size(), Ample), -1);
    writer.reset();
    EXPECT_TRUE(device->writes.empty());
}

TEST(ReportWriter, AWriteThatWaitsOnTheDeviceFailsInTimeAndKeepsTheDeviceUntilItEnds) {
    auto device = std::make_shared<Device>();
    device->gate = std::make_shared<Gate>();
    auto writer = WriterOf(device);
    EXPECT_EQ(writer->Write(Report, sizeof Report, Short), -1);
    // While it waits, nothing else goes to the device.
    EXPECT_FALSE(writer->Idle(milliseconds(0)));
    EXPECT_EQ(writer->Write(Report, sizeof Report, Ample), -1);
    device->gate->Open();
    EXPECT_TRUE(writer->Idle(Ample));
    // The device takes reports again.
    EXPECT_EQ(writer->Write(Report, sizeof Report, Ample), 65);
    writer.reset();
    EXPECT_EQ(device->writes.size(), 2u);
}

TEST(ReportWriter, ClosingBesideAWaitingWriteDoesNotWaitAndClosesOnceTheWriteHasEnded) {
    auto device = std::make_shared<Device>();
    device->gate = std::make_shared<Gate>();
    auto writer = WriterOf(device);
    EXPECT_EQ(writer->Write(Report, sizeof Report, Short), -1);
    writer.reset();
    // Had closing waited for the write, the write would have ended (the gate gives up) and
    // the device would be closed by now.
    EXPECT_FALSE(device->ClosedWithin(milliseconds(0)));
    device->gate->Open();
    EXPECT_TRUE(device->ClosedWithin(Ample));
    std::lock_guard<std::mutex> hold(device->mutex);
    EXPECT_EQ(device->closes, 1);
    EXPECT_EQ(device->writes.size(), 1u);
}

}  // namespace
