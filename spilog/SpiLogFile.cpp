#include "spilog/SpiLogFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/QuotedText.h"

namespace {

using Status = SpiLogTarget::Status;
using SteadyClock = std::chrono::steady_clock;

constexpr int OpenFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// The standard output as a file description of its own, so that writing it without blocking
// leaves the flags of the description the program shares with its parent alone. Without
// /proc, a copy of the descriptor as it stands.
int OpenStandardOutput() {
    const int fd = ::open("/proc/self/fd/1", OpenFlags);
    return fd >= 0 ? fd : ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
}

std::string Reason(int error) {
    if (error == EPIPE) {
        return "nothing reads it any more (" + std::string(std::strerror(error)) + ")";
    }
    return std::strerror(error);
}

// No room now, but there may be later.
bool IsFull(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

SpiLogTarget::Outcome Trouble(int error, std::size_t taken) {
    return {IsFull(error) ? Status::Full : Status::Failed, taken, Reason(error)};
}

// Bytes of `text` up to the end of its last whole line within the first `limit`.
std::size_t WholeLines(std::string_view text, std::size_t limit) {
    const std::size_t end = text.substr(0, limit).rfind('\n');
    return end == std::string_view::npos ? 0 : end + 1;
}

bool WaitWritable(int fd, SteadyClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) {
        return false;
    }
    pollfd watch{fd, POLLOUT, 0};
    return ::poll(&watch, 1, static_cast<int>(left.count())) > 0;
}

}  // namespace

std::unique_ptr<SpiLogFile> SpiLogFile::Open(const std::string& path, std::string* error) {
    errno = 0;
    int fd = path == StandardOutput ? OpenStandardOutput()
                                    : ::open(path.c_str(), OpenFlags | O_CREAT, 0666);
    const int openErrno = errno;
    struct stat info {};
    // A FIFO without a reader refuses a writer that will not wait: it is opened once one comes.
    const bool fifoWithoutReader =
        fd < 0 && openErrno == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    if (fd < 0 && !fifoWithoutReader) {
        if (error != nullptr) {
            *error = "cannot write the SPI log file " + platform::QuotedText(path);
            if (openErrno != 0) {
                *error += ": " + Reason(openErrno);
            }
        }
        return nullptr;
    }
    return std::unique_ptr<SpiLogFile>(new SpiLogFile(path, fd));
}

SpiLogFile::SpiLogFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {
    struct stat info {};
    regular_ = fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
}

SpiLogFile::~SpiLogFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool SpiLogFile::TryOpenFifo(Outcome& outcome) {
    fd_ = ::open(path_.c_str(), OpenFlags);
    if (fd_ >= 0) {
        return true;
    }
    outcome = errno == ENXIO ? Outcome{Status::Waiting, 0, {}} : Trouble(errno, 0);
    return false;
}

SpiLogTarget::Outcome SpiLogFile::Write(std::string_view text, std::chrono::milliseconds wait) {
    Outcome outcome;
    if (fd_ < 0 && !TryOpenFifo(outcome)) {
        return outcome;
    }
    return regular_ ? WriteFile(text) : WriteStream(text, wait);
}

SpiLogTarget::Outcome SpiLogFile::WriteFile(std::string_view text) {
    // Where this text begins: the file is cut back there, plus its whole lines written, when
    // the device runs out of room in the middle of a line.
    const off_t start = ::lseek(fd_, 0, SEEK_END);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        const int error = n < 0 ? errno : ENOSPC;
        const std::size_t whole = WholeLines(text, done);
        if (whole < done &&
            (start < 0 || ::ftruncate(fd_, start + static_cast<off_t>(whole)) != 0)) {
            // Half a line stays in the file: nothing more may follow it.
            return {Status::Failed, whole,
                    "half a line could not be taken back (" + Reason(errno) + ")"};
        }
        return Trouble(error, whole);
    }
    return {Status::Written, done, {}};
}

SpiLogTarget::Outcome SpiLogFile::WriteStream(std::string_view text,
                                              std::chrono::milliseconds wait) {
    const SteadyClock::time_point deadline = SteadyClock::now() + wait;
    std::size_t done = 0;
    for (;;) {
        // The rest of a line the device took in part goes first, so lines never mix.
        while (!tail_.empty()) {
            const long n = Send(tail_, deadline);
            if (n <= 0) {
                return n == 0 ? Outcome{Status::Waiting, done, {}} : Trouble(-n, done);
            }
            tail_.erase(0, static_cast<std::size_t>(n));
        }
        if (done == text.size()) {
            return {Status::Written, done, {}};
        }
        // A pipe takes up to PIPE_BUF bytes at once or not at all.
        const std::string_view rest = text.substr(done);
        std::size_t piece = WholeLines(rest, PIPE_BUF);
        if (piece == 0) {
            piece = rest.size();  // a line longer than that
        }
        const long n = Send(rest.substr(0, piece), deadline);
        if (n <= 0) {
            return n == 0 ? Outcome{Status::Waiting, done, {}} : Trouble(-n, done);
        }
        const auto sent = static_cast<std::size_t>(n);
        // A device that took part of a line: the line is taken, its rest ours to finish.
        const std::size_t newline = rest.find('\n', sent - 1);
        const std::size_t lineEnd = sent == piece || newline >= piece ? piece : newline + 1;
        tail_.assign(rest.substr(sent, lineEnd - sent));
        done += lineEnd;
    }
}

long SpiLogFile::Send(std::string_view bytes, SteadyClock::time_point deadline) {
    for (;;) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n > 0) {
            return n;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            if (!WaitWritable(fd_, deadline)) {
                return 0;
            }
            continue;
        }
        return n < 0 ? -errno : -EIO;
    }
}
