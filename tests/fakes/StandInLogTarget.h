#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "spilog/SpiLogTarget.h"

// A stand-in for the SPI log's file that a test steers: it can hang, fill up, fail or wait
// for a reader that is slow.
namespace testfakes {

// What a stand-in target took and how it behaves; shared with the writer's thread, which may
// outlive the test when it was given up.
struct Device {
    std::mutex mutex;
    std::condition_variable changed;
    std::string text;  // what it took
    int writes = 0;
    bool hang = false;  // Write does not return until this is cleared
    // For Full, Waiting and Failed it takes `room` bytes of whole lines.
    SpiLogTarget::Status answer = SpiLogTarget::Status::Written;
    std::size_t room = 0;
    std::string reason = "stand-in trouble";  // given with Full and Failed
    std::vector<std::string> told;            // what the observer heard

    template <typename Done>
    bool WaitFor(Done done) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), done);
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
        return {device_->answer, taken, device_->reason};
    }

  private:
    std::shared_ptr<Device> device_;
};

}  // namespace testfakes
