#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/FileDescriptor.h"
#include "spilog/SpiLogTarget.h"

// The SPI log's lines appended to a file, a FIFO, a device or the standard output ("-").
//
// Nothing here waits without a bound: the target is opened without waiting (a FIFO that has
// no reader yet is opened by a later Write, once one came), and a pipe or FIFO is written
// without blocking, in pieces of whole lines small enough that a pipe takes each at once or
// not at all. A regular file that runs out of room mid-line is cut back to its last whole
// line.
class SpiLogFile final : public SpiLogTarget {
  public:
    static constexpr const char* StandardOutput = "-";

    // Null, with the reason in `error`, when `path` cannot be written; `kind` names what the
    // file is for in that reason.
    static std::unique_ptr<SpiLogFile> Open(const std::string& path, platform::Reason* error,
                                            const platform::Reason& kind = SpiLogKind());
    // How reasons name the SPI log's file.
    static platform::Reason SpiLogKind() {
        return platform::Reason::Of("the SPI log file", "SPI日志文件");
    }
    ~SpiLogFile() override;
    SpiLogFile(const SpiLogFile&) = delete;
    SpiLogFile& operator=(const SpiLogFile&) = delete;

    Outcome Write(std::string_view text, std::chrono::milliseconds wait) override;

    // False while a FIFO waits for its reader.
    bool IsOpen() const { return file_.IsOpen(); }

  private:
    SpiLogFile(std::string path, platform::FileDescriptor file);
    bool TryOpenFifo(Outcome& outcome);
    Outcome WriteFile(std::string_view text);
    Outcome WriteStream(std::string_view text, std::chrono::milliseconds wait);
    // Bytes written (above 0), or 0: none by `deadline`, or the `error` that stopped them.
    std::size_t Send(std::string_view bytes, std::chrono::steady_clock::time_point deadline,
                     platform::FileDescriptor::Error* error);

    std::string path_;
    platform::FileDescriptor file_;
    bool regular_ = false;
    std::string tail_;  // the rest of a line a stream took in part
};
