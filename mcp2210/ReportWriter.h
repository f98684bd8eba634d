#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace mcp2210 {

// Sends a device's output reports from a thread of its own, so that the caller waits for one
// no longer than it says. A write to hidraw waits for the USB interrupt-OUT transfer, and the
// kernel gives that up only after its own timeout (5 s): a bridge that stops taking reports
// would otherwise hold the caller, and the bus lock, that long.
//
// A write that has not ended in time goes on by itself; until it has ended, further writes
// fail at once and Idle says no, so that nothing else uses the device beside it. Closing
// (the destructor) never waits for such a write: the thread closes the device when its
// write has ended.
class ReportWriter {
  public:
    static constexpr std::size_t MaxLength = 65;
    // Sends `length` bytes; the count sent or -1, as hid_write.
    using WriteFunction = std::function<int(const unsigned char* data, std::size_t length)>;
    using CloseFunction = std::function<void()>;

    ReportWriter(WriteFunction write, CloseFunction close);
    ~ReportWriter();
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // The write's result, or -1 when it did not end within `timeout`, when the write before
    // is still under way, or when `length` is more than MaxLength.
    int Write(const unsigned char* data, std::size_t length, std::chrono::milliseconds timeout);
    // True when no write is under way, after waiting at most `timeout` for the one that is.
    bool Idle(std::chrono::milliseconds timeout);

  private:
    struct Shared;
    static void Serve(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace mcp2210
