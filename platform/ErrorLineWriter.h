#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/FileDescriptor.h"
#include "platform/LineWriterThread.h"

namespace platform {

// Lines for the standard error (or another descriptor) that never make the writer wait: a
// thread that holds the bus lock may tell a reason while the standard error is a pipe nobody
// reads, or a file on a mount whose writes hang. A pipe, FIFO or terminal is written through
// a file description of its own, opened without blocking, so the flags of the one the
// program shares with its parent stay as they are. A regular file cannot be written without
// blocking: it is written through the shared description (so that what the program writes
// there in other ways comes after what was written before it), by a thread of its own
// (LineWriterThread), from a queue of a fixed size. Either way a line that finds no room now
// is dropped, and the next one that finds room comes after a line saying how many were lost.
class ErrorLineWriter {
  public:
    // Writes to a description of `fd` (which the writer does not close); each line begins
    // with `prefix`.
    ErrorLineWriter(int fd, std::string prefix);
    // The same, a regular file written with `fileWrite` in place of the system's write (a
    // test's file whose writes hang).
    ErrorLineWriter(int fd, std::string prefix, LineWriterThread::WriteFunction fileWrite);
    // A file's thread is given LineWriterThread::CloseTimeout to write what is queued.
    ~ErrorLineWriter();
    ErrorLineWriter(const ErrorLineWriter&) = delete;
    ErrorLineWriter& operator=(const ErrorLineWriter&) = delete;

    // The program's standard error, lines beginning with `prefix`.
    static std::shared_ptr<ErrorLineWriter> ForStandardError(
        std::string prefix = "vt441x-tester: ");

    // Any thread; returns at once. Writes prefix, `text` and a line break whole (cut to what
    // a pipe takes in one piece), or drops them. True when written (for a file: queued).
    bool Write(std::string_view text);

    // Waits at most `timeout` until what was written has reached the descriptor: at once but
    // for a file, or where a thread writes a pipe (Windows). True when so.
    bool Flush(std::chrono::milliseconds timeout);

  private:
    bool WriteNow(const std::string& bytes);

    std::string prefix_;
    FileDescriptor out_;  // not a regular file; one that MayBlock is written when it has room
    std::unique_ptr<LineWriterThread> file_;  // a regular file's writer, which owns its copy
    std::mutex mutex_;
    std::uint64_t lost_ = 0;
};

}  // namespace platform
