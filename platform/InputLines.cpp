/*
 * Takes lines one by one from the front of pending_, which Poll fills at the back.
 */
#include "platform/InputLines.h"

#include <algorithm>

namespace platform {

bool InputLines::HasLine() const {
    return pending_.find('\n') != std::string::npos || pending_.size() >= MaxLineBytes;
}

std::optional<std::string> InputLines::Next() {
    const std::size_t end = pending_.find('\n');
    if (end == std::string::npos) {
        // Of 66000 bytes without a line end, 65536 go out now and 464 stay for the next call.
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
