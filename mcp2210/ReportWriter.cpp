/*
 * Passes one report at a time to a worker thread through a single slot guarded by a mutex. Write
 * fills the slot, raises underWay and wakes Serve, which sends the bytes, stores the result and
 * lowers the flag that Write and Idle wait on. One condition variable serves both directions, so
 * each wait checks a predicate.
 */
#include "mcp2210/ReportWriter.h"

#include <array>
#include <cstring>
#include <utility>

namespace mcp2210 {

// What the caller and the writing thread share; outlives the writer while a write is under
// way after closing.
struct ReportWriter::Shared {
    WriteFunction write;
    CloseFunction close;
    std::mutex mutex;
    std::condition_variable changed;
    std::array<unsigned char, MaxLength> data{};
    std::size_t length = 0;
    bool underWay = false;  // a write handed over and not yet ended
    int result = 0;
    bool closing = false;
};

ReportWriter::ReportWriter(WriteFunction write, CloseFunction close)
    : shared_(std::make_shared<Shared>()) {
    shared_->write = std::move(write);
    shared_->close = std::move(close);
    // Started last, since Serve may call either function at once; its own copy of the pointer
    // keeps Shared alive after a detach.
    thread_ = std::thread(Serve, shared_);
}

ReportWriter::~ReportWriter() {
    bool underWay = false;
    {
        std::lock_guard<std::mutex> hold(shared_->mutex);
        shared_->closing = true;
        underWay = shared_->underWay;
    }
    shared_->changed.notify_all();
    if (underWay) {
        thread_.detach();  // it closes the device once the write has ended
        return;
    }
    thread_.join();
}

void ReportWriter::Serve(const std::shared_ptr<Shared>& shared) {
    std::array<unsigned char, MaxLength> data{};
    std::unique_lock<std::mutex> hold(shared->mutex);
    for (;;) {
        shared->changed.wait(hold, [&] { return shared->underWay || shared->closing; });
        // A report already handed over is still sent when closing; only an empty slot ends the
        // loop here.
        if (!shared->underWay) {
            break;
        }
        const std::size_t length = shared->length;
        // Copied so that the write runs unlocked: Write can then time out, and the destructor can
        // take the mutex, while the device hangs.
        data = shared->data;
        hold.unlock();
        const int result = shared->write(data.data(), length);
        hold.lock();
        shared->result = result;
        shared->underWay = false;
        shared->changed.notify_all();
        if (shared->closing) {
            break;
        }
    }
    hold.unlock();
    shared->close();
}

int ReportWriter::Write(const unsigned char* data, std::size_t length,
                        std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(shared_->mutex);
    // After a timeout underWay stays true, which protects the slot; the late result is never
    // returned.
    if (shared_->underWay || length > MaxLength) {
        return -1;
    }
    std::memcpy(shared_->data.data(), data, length);
    shared_->length = length;
    shared_->underWay = true;
    shared_->changed.notify_all();
    if (!shared_->changed.wait_for(hold, timeout, [this] { return !shared_->underWay; })) {
        return -1;
    }
    return shared_->result;
}

bool ReportWriter::Idle(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> hold(shared_->mutex);
    return shared_->changed.wait_for(hold, timeout, [this] { return !shared_->underWay; });
}

}  // namespace mcp2210
