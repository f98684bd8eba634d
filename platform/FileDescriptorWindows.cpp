// Windows: the C runtime's descriptors over the system's handles. A pipe or a console cannot
// be written without waiting, so one opened here is written by a thread of its own; a regular
// file is written directly, as on POSIX systems.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/FileDescriptor.h"
#include "platform/LineWriterThread.h"
#include "platform/WindowsText.h"

namespace platform {
namespace {

// As a POSIX pipe's PIPE_BUF, so that the SPI log cuts its lines the same way everywhere.
constexpr std::size_t PieceBytes = 4096;

FileDescriptor::Trouble TroubleOfSystem(DWORD code) {
    using Trouble = FileDescriptor::Trouble;
    switch (code) {
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return Trouble::ReaderGone;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return Trouble::NoRoom;
        default:
            return Trouble::Failed;
    }
}

// The C library's number for the system's errors a user meets opening a file, whose words
// exist in both of the window's languages; 0 for the others, told in the system's words.
int ErrnoOfSystem(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        default:
            return 0;
    }
}

void Tell(FileDescriptor::Error* error, int number) {
    if (error != nullptr) {
        *error = FileDescriptor::ErrorOf(number);
    }
}

// The descriptor's handle; INVALID_HANDLE_VALUE for none, also for the -2 the C library gives
// a standard descriptor that was never associated (which as a handle names the thread).
HANDLE HandleOf(int number) {
    const intptr_t handle = number < 0 ? -1 : _get_osfhandle(number);
    return handle == -2 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(handle);
}

// A named pipe's path (\\.\pipe\NAME): the FIFO of this system, whose reader is its server.
bool IsPipePath(const std::string& path) {
    if (path.size() < 9) {
        return false;
    }
    std::string start = path.substr(0, 9);
    std::replace(start.begin(), start.end(), '/', '\\');
    std::transform(start.begin(), start.end(), start.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return start == "\\\\.\\pipe\\";
}

// The system's write to a console takes UTF-16: the text is given as such, so that what the
// program prints reads the same whatever code page the console uses.
long WriteConsoleText(HANDLE console, const char* data, std::size_t size) {
    const int count = static_cast<int>(std::min<std::size_t>(size, INT_MAX / 2));
    const std::wstring text = WideText(std::string_view(data, static_cast<std::size_t>(count)));
    DWORD written = 0;
    for (std::size_t done = 0; done < text.size(); done += written) {
        if (!WriteConsoleW(console, text.data() + done, static_cast<DWORD>(text.size() - done),
                           &written, nullptr) ||
            written == 0) {
            errno = EIO;
            return -1;
        }
    }
    return count;
}

// The system's write, whose errors the C library leaves vague: a pipe whose reader went away
// fails with ERROR_NO_DATA, which it does not name EPIPE.
long WriteHandle(HANDLE handle, const char* data, std::size_t size) {
    DWORD written = 0;
    if (WriteFile(handle, data, static_cast<DWORD>(std::min<std::size_t>(size, INT_MAX)), &written,
                  nullptr)) {
        return static_cast<long>(written);
    }
    switch (TroubleOfSystem(GetLastError())) {
        case FileDescriptor::Trouble::ReaderGone:
            errno = EPIPE;
            break;
        case FileDescriptor::Trouble::NoRoom:
            errno = ENOSPC;
            break;
        default:
            errno = EIO;
    }
    return -1;
}

LineWriterThread::WriteFunction WriteFor(int number) {
    const HANDLE handle = HandleOf(number);
    DWORD mode = 0;
    if (GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode)) {
        return [handle](int, const char* data, std::size_t size) {
            return WriteConsoleText(handle, data, size);
        };
    }
    return [handle](int, const char* data, std::size_t size) {
        return WriteHandle(handle, data, size);
    };
}

}  // namespace

std::size_t FileDescriptor::AtomicWriteBytes() {
    return PieceBytes;
}

FileDescriptor FileDescriptor::WrittenByThreadUnlessFile(int number) {
    FileDescriptor file(number);
    if (number >= 0 && !IsRegularFile(number)) {
        file.writer_ = std::make_shared<LineWriterThread>(number, WriteFor(number));
    }
    return file;
}

FileDescriptor FileDescriptor::OpenToAppend(const std::string& path, bool create, Error* error) {
    const bool pipe = IsPipePath(path);
    const HANDLE handle =
        CreateFileW(WideText(path).c_str(), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    create && !pipe ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (error != nullptr) {
            // A named pipe with no server listening, or none free: nobody reads it yet.
            const bool noReader = pipe && (code == ERROR_FILE_NOT_FOUND || code == ERROR_PIPE_BUSY);
            const int number = ErrnoOfSystem(code);
            *error =
                number != 0 ? ErrorOf(number) : Error{TroubleOfSystem(code), SystemErrorText(code)};
            if (noReader) {
                error->trouble = Trouble::NoReader;
            }
        }
        return FileDescriptor();
    }
    const int number =
        _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_APPEND | _O_BINARY);
    if (number < 0) {
        Tell(error, errno);
        CloseHandle(handle);
        return FileDescriptor();
    }
    return WrittenByThreadUnlessFile(number);
}

FileDescriptor FileDescriptor::OwnNonBlockingCopy(int number, Error* error) {
    FileDescriptor copy = SharedCopy(number);
    if (!copy.IsOpen()) {
        Tell(error, errno);
        return copy;
    }
    return WrittenByThreadUnlessFile(copy.Release());
}

FileDescriptor FileDescriptor::SharedCopy(int number) {
    const int copy = number < 0 ? -1 : _dup(number);
    if (copy >= 0) {
        _setmode(copy, _O_BINARY);  // the bytes as given: a line ends in \n on every system
    }
    return FileDescriptor(copy, true);
}

bool FileDescriptor::IsRegularFile(int number) {
    const HANDLE handle = HandleOf(number);
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK;
}

long FileDescriptor::WriteSome(int number, const char* data, std::size_t size) {
    return _write(number, data, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

std::size_t FileDescriptor::Write(const char* data, std::size_t size, Error* error) {
    if (writer_) {
        if (const int failure = writer_->WriteError(); failure != 0) {
            Tell(error, failure);
            return 0;
        }
        // Up to a piece whole or nothing, as a pipe takes it.
        const std::size_t piece = std::min(size, PieceBytes);
        if (!writer_->Add(std::string_view(data, piece))) {
            Tell(error, EAGAIN);
            return 0;
        }
        return piece;
    }
    const long n = WriteSome(number_, data, size);
    if (n > 0) {
        return static_cast<std::size_t>(n);
    }
    Tell(error, n < 0 ? errno : ENOSPC);
    return 0;
}

bool FileDescriptor::WaitForRoom(std::chrono::milliseconds wait) const {
    // The queue's room, never the pipe's: a write that fails now fails at once.
    return (writer_ && writer_->WriteError() != 0) || Flush(wait);
}

std::int64_t FileDescriptor::Size(Error* error) const {
    const std::int64_t end = _lseeki64(number_, 0, SEEK_END);
    if (end < 0) {
        Tell(error, errno);
    }
    return end;
}

bool FileDescriptor::CutTo(std::int64_t size, Error* error) {
    const int failure = _chsize_s(number_, size);
    if (failure != 0) {
        Tell(error, failure);
        return false;
    }
    return true;
}

void FileDescriptor::Close() {
    if (writer_) {
        writer_.reset();  // its thread closes the descriptor once it has written what it can
        number_ = -1;
    } else if (number_ >= 0) {
        _close(std::exchange(number_, -1));
    }
}

int FileDescriptor::Release() {
    if (writer_) {
        Close();
        return -1;
    }
    return std::exchange(number_, -1);
}

}  // namespace platform
