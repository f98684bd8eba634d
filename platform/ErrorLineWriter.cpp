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
    bool regularFile;
};

// A regular file shares the description (and its offset); anything else gets one of its own
// that does not block, or, where /proc cannot give one (a socket), a copy written only after
// poll says it has room.
Description DescriptionOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        return {::fcntl(fd, F_DUPFD_CLOEXEC, 3), false, true};
    }
    const std::string own = "/proc/self/fd/" + std::to_string(fd);
    const int opened = ::open(own.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (opened >= 0) {
        return {opened, false, false};
    }
    return {::fcntl(fd, F_DUPFD_CLOEXEC, 3), true, false};
}

bool HasRoom(int fd) {
    pollfd watch{fd, POLLOUT, 0};
    return ::poll(&watch, 1, 0) > 0 && (watch.revents & POLLOUT) != 0;
}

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
    const Description description = DescriptionOf(fd);
    if (description.regularFile && description.fd >= 0) {
        file_ = std::make_unique<LineWriterThread>(description.fd, std::move(fileWrite));
        return;
    }
    fd_ = description.fd;
    pollFirst_ = description.pollFirst;
}

ErrorLineWriter::~ErrorLineWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool ErrorLineWriter::Flush(std::chrono::milliseconds timeout) {
    return file_ == nullptr || file_->Drain(timeout);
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
