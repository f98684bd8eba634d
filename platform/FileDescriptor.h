#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// A descriptor of the system's, owned: closed with the object. Opened here, it never makes a
// writer wait (but a SharedCopy, which is as the program was given it): the SPI log's file and
// the standard error's lines are written by threads that may hold the bus lock or whose stop
// is bounded.
//
// On Windows, where a pipe or a console cannot be written without waiting, such a descriptor
// opened here is written by a thread of its own (LineWriterThread) from a queue of a fixed
// size: a write that finds no room in the queue takes nothing (WouldBlock), and WaitForRoom
// waits for the queue, never for the pipe.
class FileDescriptor {
  public:
    static constexpr int StandardOutput = 1;
    static constexpr int StandardError = 2;

    // Why a call did not do all it was asked.
    enum class Trouble {
        None,
        WouldBlock,  // a pipe or device with no room now
        NoReader,    // a FIFO that nobody reads yet
        ReaderGone,  // the reader of a pipe or FIFO went away
        NoRoom,      // the device is full or the file at its size limit: may clear later
        Failed,      // anything else
    };
    struct Error {
        Trouble trouble = Trouble::None;
        std::string text;  // the system's words for it
        int number = 0;    // the system's number for it (errno), 0 for none
    };

    // The C library's error `number` (an errno) as an Error.
    static Error ErrorOf(int number);

    // Bytes a pipe takes in one piece or not at all.
    static std::size_t AtomicWriteBytes();

    FileDescriptor() = default;
    // Takes `number` over; `mayBlock`: its writes may wait.
    explicit FileDescriptor(int number, bool mayBlock = false)
        : number_(number), mayBlock_(mayBlock) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // `path` opened for appending without waiting, made when `create` and missing. A FIFO
    // that nobody reads yet is not opened: closed, with NoReader.
    static FileDescriptor OpenToAppend(const std::string& path, bool create, Error* error);
    // `number` (StandardOutput, say) through a file description of its own that does not
    // block, so the flags of the one the program shares with its parent stay as they are.
    // Where the system gives none (a socket), a copy of the descriptor as it stands, whose
    // writes may wait: MayBlock, and WaitForRoom tells when they will not.
    static FileDescriptor OwnNonBlockingCopy(int number, Error* error);
    // A copy sharing the description of `number` (and its offset), as it stands.
    static FileDescriptor SharedCopy(int number);
    static bool IsRegularFile(int number);
    // The system's write, once: the bytes taken, or -1 with errno set.
    static long WriteSome(int number, const char* data, std::size_t size);

    bool IsOpen() const { return number_ >= 0; }
    int Number() const { return number_; }
    bool MayBlock() const { return mayBlock_; }
    bool IsRegularFile() const { return IsRegularFile(number_); }
    // Writes what it can of `size` bytes in one go: the bytes taken; none, with `error`,
    // when it took nothing.
    std::size_t Write(const char* data, std::size_t size, Error* error);
    // Waits at most `wait` until a write would not wait: there is room, or the write would
    // fail at once. True when so.
    bool WaitForRoom(std::chrono::milliseconds wait) const;
    // Waits at most `wait` until what Write took has reached the system: at once but for a
    // descriptor that a thread writes (Windows). True when so.
    bool Flush(std::chrono::milliseconds wait) const;
    // The file's size, or -1 with `error`.
    std::int64_t Size(Error* error) const;
    // Cuts the file back to `size` bytes.
    bool CutTo(std::int64_t size, Error* error);
    void Close();
    // Hands the descriptor over, no longer owned; -1 when closed. A descriptor that a thread
    // writes (Windows) is not handed over: it is closed, and -1 returned.
    int Release();

  private:
    // Windows: `number`, written by a thread of its own unless it is a regular file.
    static FileDescriptor WrittenByThreadUnlessFile(int number);

    int number_ = -1;
    bool mayBlock_ = false;
    // Windows: the thread that writes a pipe or console, which owns number_; null elsewhere.
    std::shared_ptr<class LineWriterThread> writer_;
};

}  // namespace platform
