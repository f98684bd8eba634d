/*
 * Turns a log record into its one line of text. Both Format overloads use the same bounded writer:
 * one fills the caller's buffer, the other makes a string long enough for the longest line and
 * shrinks it to what was written.
 */
#include "spilog/SpiLogLine.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr char Digits[] = "0123456789abcdef";

// Appends to a buffer of fixed size, dropping what does not fit.
class LineWriter {
  public:
    LineWriter(char* out, std::size_t size) : out_(out), size_(size) {}
    void Put(char c) {
        if (length_ < size_) {
            out_[length_] = c;
        }
        // Counts on past a full buffer, so Length has to clamp to the size.
        ++length_;
    }
    void Put(const char* text) {
        while (*text != 0) {
            Put(*text++);
        }
    }
    void Number(std::int64_t value) {
        char digits[24];
        int n = 0;
        const bool negative = value < 0;
        // Negated as unsigned, because -value would overflow for the lowest int64.
        std::uint64_t magnitude =
            negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        // Runs at least once so that 0 gives "0". Digits come lowest first: 120 is stored as 0, 2,
        // 1 and put out in reverse.
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative) {
            Put('-');
        }
        while (n > 0) {
            Put(digits[--n]);
        }
    }
    void Hex(const std::vector<std::uint8_t>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0) {
                Put(' ');
            }
            Put(Digits[bytes[i] >> 4]);
            Put(Digits[bytes[i] & 0x0f]);
        }
    }
    std::size_t Length() const { return length_ < size_ ? length_ : size_; }

  private:
    char* out_;
    std::size_t size_;
    std::size_t length_ = 0;
};

}  // namespace

std::size_t SpiLogLine::Format(const SpiLogRecord& record, char* out, std::size_t size) {
    LineWriter line(out, size);
    line.Number(record.ms);
    if (record.opened) {
        line.Put(" open");
        return line.Length();
    }
    if (record.lostConnection) {
        line.Put(" lost-connection");
        return line.Length();
    }
    line.Put(" cs=");
    line.Number(record.chipSelect);
    line.Put(" tx=");
    line.Hex(record.tx);
    // Written even without received bytes, since SpiLogReader accepts a result only after "rx=".
    line.Put(" rx=");
    line.Hex(record.rx);
    if (record.result != 0) {
        line.Put(" result=");
        line.Number(record.result);
    }
    return line.Length();
}

std::string SpiLogLine::Format(const SpiLogRecord& record) {
    // The longer side sizes both: 2 bytes sent and none received give 72 + 12 = 84 characters.
    std::string line(LineChars(std::max(record.tx.size(), record.rx.size())), '\0');
    line.resize(Format(record, line.data(), line.size()));
    return line;
}
