#include "platform/ErrorLineWriter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace platform {
namespace {

struct Description {
    int fd;
    bool pollFirst;
};

// A regular file shares the description (and its offset); anything else gets one of its own
// that does not block, or, where /proc cannot give one (a socket), a copy written only after
// poll says it has room.
Description DescriptionOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        return {::fcntl(fd, F_DUPFD_CLOEXEC, 3), false};
    }
    const std::string own = "/proc/self/fd/" + std::to_string(fd);
    const int opened = ::open(own.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (opened >= 0) {
        return {opened, false};
    }
    return {::fcntl(fd, F_DUPFD_CLOEXEC, 3), true};
}

bool HasRoom(int fd) {
    pollfd watch{fd, POLLOUT, 0};
    return ::poll(&watch, 1, 0) > 0 && (watch.revents & POLLOUT) != 0;
}

std::string LostLine(std::uint64_t lost) {
    return std::to_string(lost) + (lost == 1 ? " line" : " lines") +
           " of the standard error lost: nothing read it\n";
}

}  // namespace

ErrorLineWriter::ErrorLineWriter(int fd, std::string prefix) : prefix_(std::move(prefix)) {
    const Description description = DescriptionOf(fd);
    fd_ = description.fd;
    pollFirst_ = description.pollFirst;
}

ErrorLineWriter::~ErrorLineWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::shared_ptr<ErrorLineWriter> ErrorLineWriter::ForStandardError(std::string prefix) {
    return std::make_shared<ErrorLineWriter>(STDERR_FILENO, std::move(prefix));
}

bool ErrorLineWriter::Write(std::string_view text) {
    std::string line = prefix_;
    line.append(text);
    // Up to PIPE_BUF bytes go into a pipe in one piece or not at all: no torn lines.
    line.resize(std::min(line.size(), std::size_t{PIPE_BUF} - 1));
    line += '\n';
    const std::lock_guard<std::mutex> hold(mutex_);  // held only for writes that do not wait
    if (lost_ > 0) {
        if (!WriteNow(prefix_ + LostLine(lost_))) {
            ++lost_;
            return false;
        }
        lost_ = 0;
    }
    if (!WriteNow(line)) {
        ++lost_;
        return false;
    }
    return true;
}

bool ErrorLineWriter::WriteNow(const std::string& bytes) {
    if (fd_ < 0 || (pollFirst_ && !HasRoom(fd_))) {
        return false;
    }
    ssize_t written = 0;
    do {
        written = ::write(fd_, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    return written > 0;
}

}  // namespace platform
