/*
 * Writes text to a stdio stream and remembers the first failure, after which further text is
 * dropped and ExitStatus replaces the caller's status.
 */
#include "app/StandardOutput.h"

#include <cerrno>
#include <cstring>
#include <utility>

void StandardOutput::Write(std::string_view text) {
    if (failed_ || text.empty()) {
        return;
    }
    // Cleared so that an older error is not reported as the cause of this one.
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stream_) == text.size() &&
                         std::fflush(stream_) == 0;
    if (!written) {
        Lost(errno != 0 ? std::strerror(errno) : "the write failed");
    }
}

void StandardOutput::Lost(std::string reason) {
    if (!failed_) {
        failed_ = true;
        reason_ = std::move(reason);
    }
}

int StandardOutput::ExitStatus(int status) const {
    if (!failed_) {
        return status;
    }
    std::fprintf(stderr, "vt441x-tester: cannot write to the standard output: %s\n",
                 reason_.c_str());
    return WriteFailed;
}
