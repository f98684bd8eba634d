#include "spilog/SpiLogFile.h"

#include <algorithm>

#include "platform/QuotedText.h"

namespace {

using Status = SpiLogTarget::Status;
using SteadyClock = std::chrono::steady_clock;
using platform::FileDescriptor;

// The system's words, in both languages where it gave its number.
platform::Reason SystemWords(const FileDescriptor::Error& error) {
    return error.number != 0 ? platform::SystemError(error.number) : platform::Reason(error.text);
}

platform::Reason Reason(const FileDescriptor::Error& error) {
    if (error.trouble == FileDescriptor::Trouble::ReaderGone) {
        return platform::Reason::Of("nothing reads it any more (%1)", "已没有程序读取它（%1）",
                                    {SystemWords(error)});
    }
    return SystemWords(error);
}

// No room now, but there may be later.
SpiLogTarget::Outcome Trouble(const FileDescriptor::Error& error, std::size_t taken) {
    return {error.trouble == FileDescriptor::Trouble::NoRoom ? Status::Full : Status::Failed, taken,
            Reason(error)};
}

// Bytes of `text` up to the end of its last whole line within the first `limit`.
std::size_t WholeLines(std::string_view text, std::size_t limit) {
    const std::size_t end = text.substr(0, limit).rfind('\n');
    return end == std::string_view::npos ? 0 : end + 1;
}

bool WaitWritable(const FileDescriptor& file, SteadyClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return left.count() > 0 && file.WaitForRoom(left);
}

}  // namespace

std::unique_ptr<SpiLogFile> SpiLogFile::Open(const std::string& path, platform::Reason* error,
                                             const platform::Reason& kind) {
    FileDescriptor::Error openError;
    // The standard output as a file description of its own, so that writing it without
    // blocking leaves the flags of the description the program shares with its parent alone.
    FileDescriptor file =
        path == StandardOutput
            ? FileDescriptor::OwnNonBlockingCopy(FileDescriptor::StandardOutput, &openError)
            : FileDescriptor::OpenToAppend(path, true, &openError);
    // A FIFO without a reader is opened once one comes.
    if (!file.IsOpen() && openError.trouble != FileDescriptor::Trouble::NoReader) {
        if (error != nullptr) {
            const platform::Reason file = platform::QuotedText(path);
            *error = openError.text.empty()
                         ? platform::Reason::Of("cannot write %1 %2", "%1%2无法写入", {kind, file})
                         : platform::Reason::Of("cannot write %1 %2: %3", "%1%2无法写入：%3",
                                                {kind, file, Reason(openError)});
        }
        return nullptr;
    }
    return std::unique_ptr<SpiLogFile>(new SpiLogFile(path, std::move(file)));
}

SpiLogFile::SpiLogFile(std::string path, FileDescriptor file)
    : path_(std::move(path)), file_(std::move(file)), regular_(file_.IsRegularFile()) {}

SpiLogFile::~SpiLogFile() = default;

bool SpiLogFile::TryOpenFifo(Outcome& outcome) {
    FileDescriptor::Error error;
    file_ = FileDescriptor::OpenToAppend(path_, false, &error);
    if (file_.IsOpen()) {
        return true;
    }
    outcome = error.trouble == FileDescriptor::Trouble::NoReader ? Outcome{Status::Waiting, 0, {}}
                                                                 : Trouble(error, 0);
    return false;
}

SpiLogTarget::Outcome SpiLogFile::Write(std::string_view text, std::chrono::milliseconds wait) {
    Outcome outcome;
    if (!file_.IsOpen() && !TryOpenFifo(outcome)) {
        return outcome;
    }
    return regular_ ? WriteFile(text) : WriteStream(text, wait);
}

SpiLogTarget::Outcome SpiLogFile::WriteFile(std::string_view text) {
    // Where this text begins: the file is cut back there, plus its whole lines written, when
    // the device runs out of room in the middle of a line.
    FileDescriptor::Error sizeError;
    const std::int64_t start = file_.Size(&sizeError);
    std::size_t done = 0;
    while (done < text.size()) {
        FileDescriptor::Error error;
        const std::size_t n = file_.Write(text.data() + done, text.size() - done, &error);
        if (n > 0) {
            done += n;
            continue;
        }
        const std::size_t whole = WholeLines(text, done);
        FileDescriptor::Error cutError = sizeError;
        if (whole < done &&
            (start < 0 || !file_.CutTo(start + static_cast<std::int64_t>(whole), &cutError))) {
            // Half a line stays in the file: nothing more may follow it.
            return {Status::Failed, whole,
                    platform::Reason::Of("half a line could not be taken back (%1)",
                                         "写了一半的一行无法撤回（%1）", {Reason(cutError)})};
        }
        return Trouble(error, whole);
    }
    return {Status::Written, done, {}};
}

SpiLogTarget::Outcome SpiLogFile::WriteStream(std::string_view text,
                                              std::chrono::milliseconds wait) {
    const SteadyClock::time_point deadline = SteadyClock::now() + wait;
    std::size_t done = 0;
    FileDescriptor::Error error;
    for (;;) {
        // The rest of a line the device took in part goes first, so lines never mix.
        while (!tail_.empty()) {
            const std::size_t n = Send(tail_, deadline, &error);
            if (n == 0) {
                return error.trouble == FileDescriptor::Trouble::None
                           ? Outcome{Status::Waiting, done, {}}
                           : Trouble(error, done);
            }
            tail_.erase(0, n);
        }
        if (done == text.size()) {
            return {Status::Written, done, {}};
        }
        // A pipe takes up to AtomicWriteBytes at once or not at all.
        const std::string_view rest = text.substr(done);
        std::size_t piece = WholeLines(rest, FileDescriptor::AtomicWriteBytes());
        if (piece == 0) {
            piece = rest.size();  // a line longer than that
        }
        const std::size_t sent = Send(rest.substr(0, piece), deadline, &error);
        if (sent == 0) {
            return error.trouble == FileDescriptor::Trouble::None
                       ? Outcome{Status::Waiting, done, {}}
                       : Trouble(error, done);
        }
        // A device that took part of a line: the line is taken, its rest ours to finish.
        const std::size_t newline = rest.find('\n', sent - 1);
        const std::size_t lineEnd = sent == piece || newline >= piece ? piece : newline + 1;
        tail_.assign(rest.substr(sent, lineEnd - sent));
        done += lineEnd;
    }
}

std::size_t SpiLogFile::Send(std::string_view bytes, SteadyClock::time_point deadline,
                             FileDescriptor::Error* error) {
    for (;;) {
        FileDescriptor::Error trouble;
        const std::size_t n = file_.Write(bytes.data(), bytes.size(), &trouble);
        if (n > 0) {
            return n;
        }
        if (trouble.trouble == FileDescriptor::Trouble::WouldBlock) {
            if (!WaitWritable(file_, deadline)) {
                *error = {};
                return 0;
            }
            continue;
        }
        *error = trouble;
        return 0;
    }
}
