#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/Reason.h"
#include "spilog/SpiLogRecord.h"
#include "spilog/SpiLogTarget.h"

// How a writer's file tells its troubles and losses.
struct SpiLogWriterWording {
    // After "<name> is full (<reason>); ".
    platform::Reason leftOut = platform::Reason::Of(
        "transfers are left out of it until there is room again", "有空间之前，传输不再记入其中");
    // After "<name> stopped: <reason>; ".
    platform::Reason goingOn =
        platform::Reason::Of("going on without the SPI log", "程序继续运行，不再记录SPI日志");
    // Before "<ms> lost=<n>" in the file.
    std::string lostPrefix;
};

// Writes the SPI log's lines to its target on a thread of its own, so that no user of the bus
// ever waits for a file, a pipe or a device.
//
// Add formats a record's line into the queue, or drops and counts it when the queue has no
// room for it (`capacity` bytes, set aside once: adding costs no heap work); the writer takes
// what is queued at least every FlushInterval and writes it as whole lines.
// Lines dropped are told in the file by one line "<ms> lost=<n>": n transfers up to the
// milliseconds of the last of them are missing before it. A target that is full is tried
// again every RetryInterval, and resumes with that line; one that fails stops the file for
// good. Each kind of trouble (full for one reason, or failed) is told once to the observer,
// on the writer's thread: a target that fills up and frees again and again is told the first
// time only, but one that fills up and then fails is told both.
//
// Every wait of the writer is bounded, and so is Stop. Should the target block the writer
// without end (a device that never returns), Stop gives it up: the thread keeps what it uses
// and ends whenever the target returns.
//
// The same writer serves other files of lines written while the program runs (a recording
// of what the user did): they add lines of their own (AddLine), each counted as one record,
// and name what is lost and what goes on without them in their own words (Wording).
class SpiLogWriter {
  public:
    using Observer = std::function<void(const platform::Reason& reason)>;

    using Wording = SpiLogWriterWording;

    static constexpr std::size_t DefaultCapacity = 256 * 1024;  // bytes: thousands of lines
    static constexpr std::chrono::milliseconds FlushInterval{100};
    static constexpr std::chrono::milliseconds RetryInterval{1000};
    // The longest the writer waits in one write for a slow reader, between looks at a stop.
    static constexpr std::chrono::milliseconds WriteWait{50};
    // How long the destructor's Stop waits.
    static constexpr std::chrono::milliseconds CloseTimeout{250};

    // `name` is how reasons name the target; `observer` must stay callable until Stop has
    // returned true, or for good when the writer was given up.
    SpiLogWriter(std::unique_ptr<SpiLogTarget> target, platform::Reason name, Observer observer,
                 std::size_t capacity = DefaultCapacity, Wording wording = {});
    // Stops with CloseTimeout unless stopped already.
    ~SpiLogWriter();
    SpiLogWriter(const SpiLogWriter&) = delete;
    SpiLogWriter& operator=(const SpiLogWriter&) = delete;

    // Never waits for the writer: it holds the queue only to swap it out.
    void Add(const SpiLogRecord& record);
    // `line` (without its '\n') as one record made `ms` after the start; the same.
    void AddLine(std::string_view line, std::int64_t ms);

    // Waits at most `timeout` until every record added so far has been written or counted as
    // lost; asks the writer not to wait for its next flush. True when so.
    bool Drain(std::chrono::milliseconds timeout);

    // Writes what it still can within `timeout`, then ends the writer. True when the thread
    // ended; false when the target kept it, and it was given up.
    bool Stop(std::chrono::milliseconds timeout);

    struct Figures {
        std::uint64_t written = 0;  // lines of transfers written
        std::uint64_t lost = 0;     // transfers that never reached the target
        bool full = false;          // the target has no room now
        bool failed = false;        // the file is stopped for good
    };
    Figures Counts() const;

  private:
    struct State;
    // Queues `length` bytes of whole lines as one record made at `ms`.
    void Queue(const char* line, std::size_t length, std::int64_t ms);
    class Drainer;  // the writer thread's own part
    static void Run(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
    std::thread thread_;
    bool stopped_ = false;
};
