/*
 * Turns finished SPI transactions into waveform text and queues it for a writer that holds the
 * file. One mutex covers the wave state, the reused text buffer and the end marks, so blocks are
 * queued in the order they were formed. Once closed or stopped, a capture takes no more
 * transactions.
 */
#include "virtualboard/WireCapture.h"

#include "platform/FileDescriptor.h"

namespace virtualboard {

using platform::FileDescriptor;

std::unique_ptr<WireCapture> WireCapture::Open(const std::string& path,
                                               const board::BoardWiring& wiring,
                                               std::string* error) {
    FileDescriptor::Error trouble;
    FileDescriptor file = FileDescriptor::OpenToAppend(path, true, &trouble);
    if (file.IsOpen() && file.IsRegularFile()) {
        file.CutTo(0, &trouble);  // a capture of its own, not appended to an older one
    }
    if (!file.IsOpen()) {
        if (error != nullptr) {
            *error = trouble.text.empty() ? std::string("it cannot be opened") : trouble.text;
        }
        return nullptr;
    }
    // Release hands the descriptor on to the capture; the constructor is private, so
    // std::make_unique could not call it.
    return std::unique_ptr<WireCapture>(new WireCapture(file.Release(), wiring));
}

WireCapture::WireCapture(int fd, const board::BoardWiring& wiring)
    : wave_(wiring), writer_(fd, {}, QueueBytes) {
    // Queued before a caller can hold the object, so the header precedes every transaction.
    writer_.Add(wave_.Header());
}

WireCapture::~WireCapture() {
    Close(platform::LineWriterThread::CloseTimeout);
}

void WireCapture::Transaction(const TransferRecord& record, const SpiSettings& settings,
                              std::int64_t endUs) {
    const std::lock_guard<std::mutex> hold(mutex_);
    if (closed_ || stoppedAtUs_ >= 0) {
        return;
    }
    text_.clear();
    wave_.Transaction(record, settings, endUs, text_);
    // A refused block ends the capture for good: wave_ already holds the new levels and writes
    // only changes, so later blocks would build on lines missing from the file.
    if (!writer_.Add(text_)) {
        stoppedAtUs_ = endUs;
    }
}

std::string WireCapture::Close(std::chrono::milliseconds timeout) {
    const std::lock_guard<std::mutex> hold(mutex_);
    // Makes the destructor's call harmless after an explicit Close; only the first call reports a
    // problem.
    if (closed_) {
        return {};
    }
    closed_ = true;
    const bool drained = writer_.Drain(timeout);
    writer_.Close(timeout);
    // Checked before drained, since a fully drained queue still lacks the refused block. A stop at
    // 12345 us reads "12 ms".
    if (stoppedAtUs_ >= 0) {
        return "the file could not keep up with the wire: it ends before the transaction at " +
               std::to_string(stoppedAtUs_ / 1000) + " ms";
    }
    return drained ? std::string() : std::string("the file did not take everything in time");
}

}  // namespace virtualboard
