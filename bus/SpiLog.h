#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

// A record of SPI transfers for diagnostics: the last `capacity` transfers in memory, and
// optionally every one appended to a text file, one transfer a line:
//     1234 cs=1 tx=1b 27 rx=ff ff
// (milliseconds since the log was made, on the program clock; the chip-select mask; the
// bytes sent and received as two-digit lowercase hex). A failed transfer has no received
// bytes and ends in " result=<n>" with the library's result.
//
// Thread-safe: any thread adds, any thread reads.
class SpiLog {
  public:
    struct Record {
        std::uint64_t sequence = 0;  // 1 for the first record ever added, then one more each
        std::int64_t ms = 0;
        std::uint32_t chipSelect = 0;
        std::vector<std::uint8_t> tx;
        std::vector<std::uint8_t> rx;
        std::int32_t result = 0;
    };

    static constexpr std::size_t DefaultCapacity = 2000;

    explicit SpiLog(std::size_t capacity = DefaultCapacity);
    SpiLog(const SpiLog&) = delete;
    SpiLog& operator=(const SpiLog&) = delete;

    void Add(std::uint32_t chipSelect, const std::uint8_t* tx, std::size_t txCount,
             const std::uint8_t* rx, std::size_t rxCount, std::int32_t result = 0);

    // The records kept, oldest first.
    std::vector<Record> Records() const;
    // The records kept that came after `sequence`, oldest first.
    std::vector<Record> RecordsAfter(std::uint64_t sequence) const;
    // Forgets the records kept (the file keeps its lines).
    void Clear();
    // Grows with every record added and every Clear.
    std::uint64_t Changes() const;

    // Appends every record from now on to the file at `path`. False, with a reason in
    // `error`, when the file cannot be opened for writing; the log then goes on without one.
    bool OpenFile(const std::string& path, std::string* error);
    void CloseFile();

    static std::string FormatLine(const Record& record);

  private:
    const std::size_t capacity_;
    const std::int64_t startMs_;
    mutable std::mutex mutex_;
    std::deque<Record> records_;
    std::uint64_t nextSequence_ = 1;
    std::uint64_t changes_ = 0;
    std::ofstream file_;
};
