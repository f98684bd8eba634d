#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bus/TransferObserver.h"
#include "platform/Reason.h"
#include "spilog/SpiLogLine.h"
#include "spilog/SpiLogRecord.h"
#include "spilog/SpiLogWriter.h"

class SpiLogTarget;

// A record of SPI transfers for diagnostics: the last `capacity` transfers in memory, and
// optionally every one appended to a text file, one transfer a line (SpiLogLine):
//     1234 cs=1 tx=1b 27 rx=ff ff
// It watches the bus as a TransferObserver of a LoggingBridge: the bus knows nothing of it.
//
// Thread-safe: any thread adds, any thread reads. Adding a transfer of up to RoomBytes each
// way costs no heap work (the records are a ring made once with room for that many bytes,
// whose slots are reused; a line for the file is formatted in place), so a busy wire does
// not load the allocator. Adding never waits for the file: its lines are written by a
// thread of their own (SpiLogWriter).
class SpiLog final : public TransferObserver {
  public:
    using Record = SpiLogRecord;

    static constexpr std::size_t DefaultCapacity = 2000;
    static constexpr std::size_t RoomBytes = SpiLogLine::RoomBytes;
    // How long closing the file waits for its writer.
    static constexpr std::chrono::milliseconds CloseTimeout = SpiLogWriter::CloseTimeout;
    using TroubleObserver = std::function<void(const platform::Reason& reason)>;

    explicit SpiLog(std::size_t capacity = DefaultCapacity);
    ~SpiLog();
    SpiLog(const SpiLog&) = delete;
    SpiLog& operator=(const SpiLog&) = delete;

    // A transfer, stamped now.
    void Add(std::uint32_t chipSelect, const std::uint8_t* tx, std::size_t txCount,
             const std::uint8_t* rx, std::size_t rxCount, std::int32_t result = 0);
    // A record of an open of the bridge ("1234 open"): where what was known of the chips
    // was reset.
    void AddOpen();
    // A record of a loss of the connection ("1234 lost-connection"): from there on nothing is
    // known of the chips until the next open.
    void AddLoss();

    // The same, stamped at `nowMs` on the program clock, as a LoggingBridge tells them.
    void TransferDone(std::int64_t nowMs, std::uint32_t chipSelect, const std::uint8_t* tx,
                      std::size_t txCount, const std::uint8_t* rx, std::size_t rxCount,
                      std::int32_t result) override;
    void BridgeOpened(std::int64_t nowMs) override { AddMark(nowMs, Mark::Open); }
    void ConnectionLost(std::int64_t nowMs) override { AddMark(nowMs, Mark::Loss); }

    // The records kept, oldest first.
    std::vector<Record> Records() const;
    // The records kept that came after `sequence`, oldest first.
    std::vector<Record> RecordsAfter(std::uint64_t sequence) const;
    // Calls `visit(record)` for each record kept that came after `sequence`, oldest first,
    // without copying them; the log is locked meanwhile, so `visit` must be quick and must
    // not use the log.
    template <typename Visit>
    void ForEachAfter(std::uint64_t sequence, Visit&& visit) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t i = 0; i < count_; ++i) {
            const Record& record = ring_[(first_ + i) % ring_.size()];
            if (record.sequence > sequence) {
                visit(record);
            }
        }
    }
    // Where the records' milliseconds count from, on the program clock.
    std::int64_t StartMs() const { return startMs_; }
    // Forgets the records kept (the file keeps its lines).
    void Clear();
    // Grows with every record added and every Clear.
    std::uint64_t Changes() const;

    // Appends every record from now on to the file at `path` ("-": the standard output).
    // False, with a reason in `error`, when it cannot be opened for writing; the log then goes
    // on without one. `observer` is told, on the writer's thread, when the file later has no
    // room or cannot be written any more, once for each kind of trouble (SpiLogWriter); it
    // must stay callable while the file is open.
    bool OpenFile(const std::string& path, platform::Reason* error, TroubleObserver observer = {});
    // The same for a target made elsewhere; `name` is how the reasons told name it.
    void OpenTarget(std::unique_ptr<SpiLogTarget> target, const platform::Reason& name,
                    TroubleObserver observer = {});
    // Writes what is queued for the file within `timeout` and closes it. False when the file
    // held its writer longer: the writer is then given up, and ends when the file lets it.
    bool CloseFile(std::chrono::milliseconds timeout = CloseTimeout);
    // Waits at most `timeout` until every record added so far has been written to the file or
    // counted as lost. True when so, or without a file.
    bool WaitWritten(std::chrono::milliseconds timeout);

    // A record's line (SpiLogLine).
    static std::string FormatLine(const Record& record) { return SpiLogLine::Format(record); }
    static std::size_t FormatLine(const Record& record, char* out, std::size_t size) {
        return SpiLogLine::Format(record, out, size);
    }

  private:
    enum class Mark { Open, Loss };
    void AddMark(std::int64_t nowMs, Mark mark);
    // The slot of the next record, the oldest given up when the ring is full; its sequence
    // and time set. With mutex_ held.
    Record& NextSlot(std::int64_t ms);
    // Queues `record` for the file and counts the change. With mutex_ held.
    void Added(const Record& record);

    const std::size_t capacity_;
    const std::int64_t startMs_;
    mutable std::mutex mutex_;
    // The records kept: count_ of them from first_ on, wrapping round.
    std::vector<Record> ring_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::uint64_t nextSequence_ = 1;
    std::uint64_t changes_ = 0;
    std::unique_ptr<SpiLogWriter> file_;
};
