/*
 * Keeps a bounded history of SPI transfers in memory and copies each one to a text file while a
 * file is open. Add builds its record first, then numbers, writes and stores it under one hold of
 * the mutex, so file lines and kept records follow the same sequence. Readers get copies, never
 * references into the deque. A viewer can watch Changes and then ask RecordsAfter for what follows
 * the last sequence it has.
 */
#include "bus/SpiLog.h"

#include <cerrno>
#include <cstring>

#include "platform/Clock.h"

namespace {

// Byte 0x1b gives "1b": high nibble first. No bytes add nothing.
void AppendHex(std::string& line, const std::vector<std::uint8_t>& bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            line += ' ';
        }
        line += Digits[bytes[i] >> 4];
        line += Digits[bytes[i] & 0x0f];
    }
}

}  // namespace

// A capacity of 0 becomes 1, so the newest record is always kept.
SpiLog::SpiLog(std::size_t capacity)
    : capacity_(capacity > 0 ? capacity : 1), startMs_(platform::CurrentClock().NowMs()) {}

void SpiLog::Add(std::uint32_t chipSelect, const std::uint8_t* tx, std::size_t txCount,
                 const std::uint8_t* rx, std::size_t rxCount, std::int32_t result) {
    Record record;
    // Read before the lock is taken, so with several threads the sequence, not the time, gives the
    // order.
    record.ms = platform::CurrentClock().NowMs() - startMs_;
    record.chipSelect = chipSelect;
    if (tx != nullptr) {
        record.tx.assign(tx, tx + txCount);
    }
    if (rx != nullptr) {
        record.rx.assign(rx, rx + rxCount);
    }
    record.result = result;

    std::lock_guard<std::mutex> lock(mutex_);
    record.sequence = nextSequence_++;
    if (file_.is_open()) {
        // Flushed line by line, so the file shows the traffic up to a crash.
        file_ << FormatLine(record) << '\n' << std::flush;
    }
    records_.push_back(std::move(record));
    // Each Add stores one record, so dropping one restores the limit.
    if (records_.size() > capacity_) {
        records_.pop_front();
    }
    ++changes_;
}

std::vector<SpiLog::Record> SpiLog::Records() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {records_.begin(), records_.end()};
}

std::vector<SpiLog::Record> SpiLog::RecordsAfter(std::uint64_t sequence) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Record> newer;
    for (const Record& record : records_) {
        if (record.sequence > sequence) {
            newer.push_back(record);
        }
    }
    return newer;
}

// The sequence numbers go on, so a reader's last sequence stays valid for RecordsAfter.
void SpiLog::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
    ++changes_;
}

std::uint64_t SpiLog::Changes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return changes_;
}

bool SpiLog::OpenFile(const std::string& path, std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_.is_open()) {
        file_.close();
    }
    // Cleared so that an error left by an earlier call is not given as the reason.
    errno = 0;
    file_.open(path, std::ios::out | std::ios::app);
    if (file_.is_open()) {
        return true;
    }
    if (error != nullptr) {
        *error = "cannot write the SPI log file \"" + path + "\"";
        if (errno != 0) {
            *error += ": ";
            *error += std::strerror(errno);
        }
    }
    // Drops the stream's failure state; the previous file is already closed by now.
    file_.clear();
    return false;
}

void SpiLog::CloseFile() {
    std::lock_guard<std::mutex> lock(mutex_);
    file_.close();
}

std::string SpiLog::FormatLine(const Record& record) {
    std::string line =
        std::to_string(record.ms) + " cs=" + std::to_string(record.chipSelect) + " tx=";
    AppendHex(line, record.tx);
    line += " rx=";
    AppendHex(line, record.rx);
    if (record.result != 0) {
        line += " result=" + std::to_string(record.result);
    }
    return line;
}
