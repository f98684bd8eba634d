#include "platform/ErrorLineWriter.h"

#include <algorithm>

#include "platform/FileDescriptor.h"

namespace platform {
namespace {

std::string LostLine(std::uint64_t lost, bool file) {
    const char* why = !file       ? "nothing read it"
                      : lost == 1 ? "the file did not take it in time"
                                  : "the file did not take them in time";
    return std::to_string(lost) + (lost == 1 ? " line" : " lines") +
           " of the standard error lost: " + why + "\n";
}

}  // namespace

ErrorLineWriter::ErrorLineWriter(int fd, std::string prefix)
    : ErrorLineWriter(fd, std::move(prefix), {}) {}

ErrorLineWriter::ErrorLineWriter(int fd, std::string prefix,
                                 LineWriterThread::WriteFunction fileWrite)
    : prefix_(std::move(prefix)) {
    // A regular file shares the description (and its offset); anything else gets one of its
    // own that does not block, or a copy written only when it has room.
    if (FileDescriptor::IsRegularFile(fd)) {
        FileDescriptor shared = FileDescriptor::SharedCopy(fd);
        if (shared.IsOpen()) {
            file_ = std::make_unique<LineWriterThread>(shared.Release(), std::move(fileWrite));
        }
        return;
    }
    out_ = FileDescriptor::OwnNonBlockingCopy(fd, nullptr);
}

ErrorLineWriter::~ErrorLineWriter() = default;

bool ErrorLineWriter::Flush(std::chrono::milliseconds timeout) {
    return file_ != nullptr ? file_->Drain(timeout) : out_.Flush(timeout);
}

std::shared_ptr<ErrorLineWriter> ErrorLineWriter::ForStandardError(std::string prefix) {
    return std::make_shared<ErrorLineWriter>(FileDescriptor::StandardError, std::move(prefix));
}

bool ErrorLineWriter::Write(std::string_view text) {
    std::string line = prefix_;
    line.append(text);
    // Up to AtomicWriteBytes go into a pipe in one piece or not at all: no torn lines.
    line.resize(std::min(line.size(), FileDescriptor::AtomicWriteBytes() - 1));
    line += '\n';
    const std::lock_guard<std::mutex> hold(mutex_);  // held only for writes that do not wait
    if (lost_ > 0) {
        const std::string loss = prefix_ + LostLine(lost_, file_ != nullptr);
        if (file_) {
            // Queued with the line or not at all: the loss is told once, with a line that fits.
            line.insert(0, loss);
        } else if (!WriteNow(loss)) {
            ++lost_;
            return false;
        } else {
            lost_ = 0;
        }
    }
    if (!WriteNow(line)) {
        ++lost_;
        return false;
    }
    lost_ = 0;
    return true;
}

bool ErrorLineWriter::WriteNow(const std::string& bytes) {
    if (file_) {
        return file_->Add(bytes);
    }
    if (!out_.IsOpen() || (out_.MayBlock() && !out_.WaitForRoom(std::chrono::milliseconds(0)))) {
        return false;
    }
    FileDescriptor::Error error;
    return out_.Write(bytes.data(), bytes.size(), &error) > 0;
}

}  // namespace platform
