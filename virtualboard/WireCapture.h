#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "platform/LineWriterThread.h"
#include "virtualboard/WireWave.h"

namespace virtualboard {

// The virtual board's SPI wire written to a VCD file as transactions end (WireWave), by a
// writer thread of its own, so the thread that clocked the bytes never waits for the file.
// A file that cannot keep up is not made wrong: the capture stops at the last transaction it
// could take, and Close says so. Thread-safe.
class WireCapture {
  public:
    // A file at `path`, made or emptied; null with `error` when it cannot be.
    static std::unique_ptr<WireCapture> Open(const std::string& path,
                                             const board::BoardWiring& wiring, std::string* error);
    ~WireCapture();
    WireCapture(const WireCapture&) = delete;
    WireCapture& operator=(const WireCapture&) = delete;

    void Transaction(const TransferRecord& record, const SpiSettings& settings, std::int64_t endUs);

    // Writes what is queued within `timeout` and closes the file. Empty when the whole wire
    // went into it; else why not.
    std::string Close(std::chrono::milliseconds timeout);

    static constexpr std::size_t QueueBytes = 8 * 1024 * 1024;

  private:
    WireCapture(int fd, const board::BoardWiring& wiring);

    std::mutex mutex_;
    WireWave wave_;
    std::string text_;  // one transaction's changes, its room kept
    std::int64_t stoppedAtUs_ = -1;
    platform::LineWriterThread writer_;
    bool closed_ = false;
};

}  // namespace virtualboard
