// Windows: no call waits for a pipe, a console or a file to become readable with a time
// limit, so a thread of its own reads the descriptor's handle with the system's blocking read
// and hands over what arrived; Poll waits for that hand-over at most as long as asked. The
// thread is detached: a read of the standard input cannot be taken back, and the thread
// ends with the input or with the process. What it holds is shared with it, so the lines'
// owner may go first.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/InputLines.h"
#include "platform/WindowsText.h"

namespace platform {

namespace {

// What the reading thread and the lines' owner share.
struct HandOver {
    // At most this much waits for the owner: a fast writer is held back, not buffered.
    static constexpr std::size_t MaxWaitingBytes = 2 * InputLines::MaxLineBytes;

    std::mutex lock;
    std::condition_variable arrived;  // something to take, or the end
    std::condition_variable taken;    // room again for the reader
    std::string waiting;
    bool ended = false;
    bool abandoned = false;  // the owner went: the reader stops at its next chance
};

}  // namespace

// The owner's side: going, it lets a reader waiting for room go too.
struct InputLines::Reader {
    std::shared_ptr<HandOver> hand = std::make_shared<HandOver>();

    ~Reader() {
        {
            const std::lock_guard hold(hand->lock);
            hand->abandoned = true;
        }
        hand->taken.notify_one();
    }
};

namespace {

// A console's keys, read as UTF-16 so that any code page reads the same; Ctrl+Z at the
// start of a line is a console's end of input.
bool ReadConsoleText(HANDLE console, std::string& text) {
    wchar_t buffer[1024];
    DWORD got = 0;
    if (!ReadConsoleW(console, buffer, static_cast<DWORD>(std::size(buffer)), &got, nullptr) ||
        got == 0 || buffer[0] == L'\x1a') {
        return false;
    }
    text = Utf8Text(std::wstring_view(buffer, got));
    return true;
}

// A pipe or a file: the bytes as they come. A pipe whose writer went away fails
// (ERROR_BROKEN_PIPE); a file's end reads nothing.
bool ReadBytes(HANDLE handle, std::string& text) {
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr) || got == 0) {
        return false;
    }
    text.assign(buffer, got);
    return true;
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

void ReadUntilEnd(HANDLE handle, std::shared_ptr<HandOver> hand) {
    const bool console = IsConsole(handle);
    std::string text;
    while (console ? ReadConsoleText(handle, text) : ReadBytes(handle, text)) {
        std::unique_lock hold(hand->lock);
        hand->taken.wait(
            hold, [&] { return hand->abandoned || hand->waiting.size() < hand->MaxWaitingBytes; });
        if (hand->abandoned) {
            return;
        }
        hand->waiting += text;
        hand->arrived.notify_one();
    }
    const std::lock_guard hold(hand->lock);
    hand->ended = true;
    hand->arrived.notify_one();
}

}  // namespace

bool InputLines::Poll(std::chrono::milliseconds wait) {
    if (HasLine() || ended_) {
        return true;
    }
    if (!reader_) {
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor_));
        if (handle == INVALID_HANDLE_VALUE) {
            ended_ = true;
            return true;
        }
        reader_ = std::make_shared<Reader>();
        std::thread(ReadUntilEnd, handle, reader_->hand).detach();
    }
    HandOver& hand = *reader_->hand;
    std::unique_lock hold(hand.lock);
    hand.arrived.wait_for(hold, wait, [&] { return !hand.waiting.empty() || hand.ended; });
    pending_ += hand.waiting;
    hand.waiting.clear();
    ended_ = hand.ended;
    hold.unlock();
    hand.taken.notify_one();
    return HasLine() || ended_;
}

}  // namespace platform
