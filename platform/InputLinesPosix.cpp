#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/InputLines.h"

namespace platform {

bool InputLines::HasLine() const {
    return pending_.find('\n') != std::string::npos || pending_.size() >= MaxLineBytes;
}

bool InputLines::Poll(std::chrono::milliseconds wait) {
    if (HasLine() || ended_) {
        return true;
    }
    pollfd watched{descriptor_, POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(wait.count()));
    if (ready < 0) {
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

std::optional<std::string> InputLines::Next() {
    const std::size_t end = pending_.find('\n');
    if (end == std::string::npos) {
        if (pending_.size() >= MaxLineBytes || (ended_ && !pending_.empty())) {
            const std::size_t size = std::min(pending_.size(), MaxLineBytes);
            std::string line = pending_.substr(0, size);
            pending_.erase(0, size);
            return line;
        }
        return std::nullopt;
    }
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

}  // namespace platform
