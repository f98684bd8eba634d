/*
 * Gathers input with at most one poll and one read a call, and reads nothing while a line is still
 * untaken.
 */
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/InputLines.h"

namespace platform {

bool InputLines::Poll(std::chrono::milliseconds wait) {
    if (HasLine() || ended_) {
        return true;
    }
    pollfd watched{descriptor_, POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(wait.count()));
    if (ready < 0) {
        // An interrupted wait is not the end: false is returned and the caller polls again.
        if (errno != EINTR) {
            ended_ = true;
        }
        return ended_;
    }
    if (ready == 0) {
        return false;
    }
    // Readable, so one read takes what is there without waiting.
    char buffer[4096];
    const ssize_t got = ::read(descriptor_, buffer, sizeof buffer);
    if (got <= 0) {
        ended_ = got == 0 || errno != EINTR;
    } else {
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
    return HasLine() || ended_;
}

}  // namespace platform
