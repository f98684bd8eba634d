// POSIX systems: non-blocking descriptors, poll, and /proc for a description of one's own.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/FileDescriptor.h"

namespace platform {
namespace {

// O_NONBLOCK makes opening a FIFO without a reader fail with ENXIO instead of waiting; O_NOCTTY
// keeps a terminal opened here from becoming the controlling one.
constexpr int AppendFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

void Tell(FileDescriptor::Error* error, int number) {
    if (error != nullptr) {
        *error = FileDescriptor::ErrorOf(number);
    }
}

bool IsFifo(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

}  // namespace

std::size_t FileDescriptor::AtomicWriteBytes() {
    return PIPE_BUF;
}

FileDescriptor FileDescriptor::OpenToAppend(const std::string& path, bool create, Error* error) {
    const int number = ::open(path.c_str(), AppendFlags | (create ? O_CREAT : 0), 0666);
    if (number < 0) {
        // Kept at once, since the calls made by Tell may change errno before it is compared below.
        const int cause = errno;
        // A FIFO without a reader refuses a writer that will not wait.
        Tell(error, cause);
        // With `create` the path must prove to be a FIFO; without it, ENXIO alone counts as
        // NoReader.
        if (error != nullptr && cause == ENXIO && (!create || IsFifo(path))) {
            error->trouble = Trouble::NoReader;
        }
    }
    return FileDescriptor(number);
}

FileDescriptor FileDescriptor::OwnNonBlockingCopy(int number, Error* error) {
    const std::string own = "/proc/self/fd/" + std::to_string(number);
    // Opening through /proc makes a new file description, so O_NONBLOCK and O_APPEND are set there
    // and not on the one `number` uses.
    const int opened = ::open(own.c_str(), AppendFlags);
    if (opened >= 0) {
        return FileDescriptor(opened);
    }
    // Numbers from 3 up, so the copy never takes the place of a closed standard stream.
    const int copy = ::fcntl(number, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) {
        Tell(error, errno);
    }
    return FileDescriptor(copy, true);
}

FileDescriptor FileDescriptor::SharedCopy(int number) {
    return FileDescriptor(::fcntl(number, F_DUPFD_CLOEXEC, 3), true);
}

bool FileDescriptor::IsRegularFile(int number) {
    struct stat info {};
    return number >= 0 && ::fstat(number, &info) == 0 && S_ISREG(info.st_mode);
}

long FileDescriptor::WriteSome(int number, const char* data, std::size_t size) {
    return static_cast<long>(::write(number, data, size));
}

std::size_t FileDescriptor::Write(const char* data, std::size_t size, Error* error) {
    for (;;) {
        const long n = WriteSome(number_, data, size);
        if (n > 0) {
            return static_cast<std::size_t>(n);
        }
        // A signal came before any byte was taken: the same write is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes nothing and tells no error: the device has no room.
        Tell(error, n < 0 ? errno : ENOSPC);
        return 0;
    }
}

bool FileDescriptor::WaitForRoom(std::chrono::milliseconds wait) const {
    // An error or hang-up also makes poll return above 0, which fits: the write then fails at
    // once. An interrupted poll gives false, perhaps before `wait` is over.
    pollfd watch{number_, POLLOUT, 0};
    return ::poll(&watch, 1, static_cast<int>(wait.count())) > 0;
}

std::int64_t FileDescriptor::Size(Error* error) const {
    // Moves the offset to the end too; a descriptor opened with O_APPEND writes at the end
    // wherever its offset stands.
    const off_t end = ::lseek(number_, 0, SEEK_END);
    if (end < 0) {
        Tell(error, errno);
    }
    return end;
}

bool FileDescriptor::CutTo(std::int64_t size, Error* error) {
    if (::ftruncate(number_, static_cast<off_t>(size)) != 0) {
        Tell(error, errno);
        return false;
    }
    return true;
}

void FileDescriptor::Close() {
    // number_ is -1 after the first call, so closing again, or destroying the object later, does
    // nothing.
    if (number_ >= 0) {
        ::close(std::exchange(number_, -1));
    }
}

int FileDescriptor::Release() {
    return std::exchange(number_, -1);
}

}  // namespace platform
