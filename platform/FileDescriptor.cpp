/*
 * Sorts errno values into the troubles callers act on and moves a descriptor between objects, so
 * that exactly one of them closes it.
 */
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/LineWriterThread.h"

namespace platform {

FileDescriptor::Error FileDescriptor::ErrorOf(int number) {
    switch (number) {
        case EAGAIN:
            return {Trouble::WouldBlock, std::strerror(number), number};
        case EPIPE:
            return {Trouble::ReaderGone, std::strerror(number), number};
        case ENOSPC:
        case EFBIG:
#if defined(EDQUOT)
        case EDQUOT:
#endif
            return {Trouble::NoRoom, std::strerror(number), number};
        default:
            return {Trouble::Failed, std::strerror(number), number};
    }
}

// The source is left at -1, so its destructor finds nothing to close.
FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : number_(std::exchange(other.number_, -1)),
      mayBlock_(other.mayBlock_),
      writer_(std::move(other.writer_)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        // Closed first: overwriting number_ would leave the old descriptor open with no owner.
        Close();
        number_ = std::exchange(other.number_, -1);
        mayBlock_ = other.mayBlock_;
        writer_ = std::move(other.writer_);
    }
    return *this;
}

bool FileDescriptor::Flush(std::chrono::milliseconds wait) const {
    // Without a writer_ nothing is queued, so there is nothing to wait for.
    return !writer_ || writer_->Drain(wait);
}

}  // namespace platform
