#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

// Lines for the standard error (or another descriptor) that never make the writer wait: a
// thread that holds the bus lock may tell a reason while the standard error is a pipe nobody
// reads. A pipe, FIFO or terminal is written through a file description of its own, opened
// without blocking, so the flags of the one the program shares with its parent stay as they
// are; a line that does not fit now is dropped, and the next one that fits comes after a line
// saying how many were lost. A regular file is written through the shared description, so
// that what the program writes there in other ways stays in order.
class ErrorLineWriter {
  public:
    // Writes to a description of `fd` (which the writer does not close); each line begins
    // with `prefix`.
    ErrorLineWriter(int fd, std::string prefix);
    ~ErrorLineWriter();
    ErrorLineWriter(const ErrorLineWriter&) = delete;
    ErrorLineWriter& operator=(const ErrorLineWriter&) = delete;

    // The program's standard error, lines beginning with `prefix`.
    static std::shared_ptr<ErrorLineWriter> ForStandardError(
        std::string prefix = "vt441x-tester: ");

    // Any thread; returns at once. Writes prefix, `text` and a line break whole (cut to what
    // a pipe takes in one piece), or drops them. True when written.
    bool Write(std::string_view text);

  private:
    bool WriteNow(const std::string& bytes);

    std::string prefix_;
    int fd_;
    bool pollFirst_;  // a copied descriptor that may block: written only when it has room
    std::mutex mutex_;
    std::uint64_t lost_ = 0;
};

}  // namespace platform
