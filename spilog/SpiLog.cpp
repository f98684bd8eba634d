/*
 * Stamps each transfer, open or loss relative to the log's start and keeps it in a ring of reused
 * slots. TransferDone and AddMark take a slot from NextSlot, fill it and pass it to Added under
 * one hold of mutex_, so the ring and the file get the same order. The file's writer is swapped in
 * and out under that lock, but stopped and drained outside it.
 */
#include "spilog/SpiLog.h"

#include "platform/Clock.h"
#include "spilog/SpiLogFile.h"
#include "spilog/SpiLogWriter.h"

SpiLog::SpiLog(std::size_t capacity)
    : capacity_(capacity > 0 ? capacity : 1),
      startMs_(platform::CurrentClock().NowMs()),
      ring_(capacity_) {
    for (Record& slot : ring_) {
        slot.tx.reserve(RoomBytes);
        slot.rx.reserve(RoomBytes);
    }
}

SpiLog::~SpiLog() {
    CloseFile();
}

SpiLog::Record& SpiLog::NextSlot(std::int64_t ms) {
    Record* slot = nullptr;
    if (count_ < ring_.size()) {
        // first_ is still 0 here, as only a full ring moves it and Clear resets it: three slots
        // fill as 0, 1, 2.
        slot = &ring_[(first_ + count_++) % ring_.size()];
    } else {
        // With three slots full and first_ 0, the fourth record overwrites slot 0 and first_
        // becomes 1; count_ stays 3.
        slot = &ring_[first_];  // the oldest goes
        first_ = (first_ + 1) % ring_.size();
    }
    // Clear does not restart the numbering, so a sequence a reader remembers stays valid for
    // RecordsAfter.
    slot->sequence = nextSequence_++;
    slot->ms = ms;
    return *slot;
}

void SpiLog::Added(const Record& record) {
    if (file_) {
        file_->Add(record);  // queued in the order of the sequence
    }
    ++changes_;
}

void SpiLog::Add(std::uint32_t chipSelect, const std::uint8_t* tx, std::size_t txCount,
                 const std::uint8_t* rx, std::size_t rxCount, std::int32_t result) {
    TransferDone(platform::CurrentClock().NowMs(), chipSelect, tx, txCount, rx, rxCount, result);
}

void SpiLog::TransferDone(std::int64_t nowMs, std::uint32_t chipSelect, const std::uint8_t* tx,
                          std::size_t txCount, const std::uint8_t* rx, std::size_t rxCount,
                          std::int32_t result) {
    std::lock_guard<std::mutex> lock(mutex_);
    Record& record = NextSlot(nowMs - startMs_);
    // The slot may still hold an older record, so every field must be set.
    record.opened = false;
    record.lostConnection = false;
    record.chipSelect = chipSelect;
    // Reuses the slot's storage; a null pointer gives an empty range whatever its count.
    record.tx.assign(tx, tx != nullptr ? tx + txCount : tx);
    record.rx.assign(rx, rx != nullptr ? rx + rxCount : rx);
    record.result = result;
    Added(record);
}

void SpiLog::AddOpen() {
    AddMark(platform::CurrentClock().NowMs(), Mark::Open);
}

void SpiLog::AddLoss() {
    AddMark(platform::CurrentClock().NowMs(), Mark::Loss);
}

void SpiLog::AddMark(std::int64_t nowMs, Mark mark) {
    std::lock_guard<std::mutex> lock(mutex_);
    Record& record = NextSlot(nowMs - startMs_);
    record.opened = mark == Mark::Open;
    record.lostConnection = mark == Mark::Loss;
    record.chipSelect = 0;
    record.tx.clear();
    record.rx.clear();
    record.result = 0;
    Added(record);
}

std::vector<SpiLog::Record> SpiLog::Records() const {
    return RecordsAfter(0);
}

std::vector<SpiLog::Record> SpiLog::RecordsAfter(std::uint64_t sequence) const {
    std::vector<Record> newer;
    ForEachAfter(sequence, [&newer](const Record& record) { newer.push_back(record); });
    return newer;
}

void SpiLog::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    first_ = 0;
    count_ = 0;
    // Counted as a change, so a caller comparing Changes notices the emptying too.
    ++changes_;
}

std::uint64_t SpiLog::Changes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return changes_;
}

bool SpiLog::OpenFile(const std::string& path, platform::Reason* error, TroubleObserver observer) {
    // The old file is closed first, so a failed open leaves the log without any.
    CloseFile();
    std::unique_ptr<SpiLogFile> target = SpiLogFile::Open(path, error);
    if (!target) {
        return false;
    }
    OpenTarget(
        std::move(target),
        path == SpiLogFile::StandardOutput
            ? platform::Reason::Of("the SPI log on the standard output", "标准输出上的SPI日志")
            : platform::Reason::Of("the SPI log file \"%1\"", "SPI日志文件\"%1\"", {path}),
        std::move(observer));
    return true;
}

void SpiLog::OpenTarget(std::unique_ptr<SpiLogTarget> target, const platform::Reason& name,
                        TroubleObserver observer) {
    CloseFile();
    auto writer = std::make_unique<SpiLogWriter>(std::move(target), name, std::move(observer));
    std::lock_guard<std::mutex> lock(mutex_);
    file_ = std::move(writer);
}

bool SpiLog::CloseFile(std::chrono::milliseconds timeout) {
    std::unique_ptr<SpiLogWriter> writer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        writer.swap(file_);
    }
    // Outside the lock: adding goes on, without the file, while the writer finishes.
    return writer == nullptr || writer->Stop(timeout);
}

bool SpiLog::WaitWritten(std::chrono::milliseconds timeout) {
    // The writer stays while this waits: only CloseFile, which is not made meanwhile, ends it.
    SpiLogWriter* writer = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the pointer is fetched under the lock; draining under it would block every thread
        // that adds.
        writer = file_.get();
    }
    return writer == nullptr || writer->Drain(timeout);
}
