#pragma once

#include <cstddef>
#include <string>

#include "spilog/SpiLogRecord.h"

// A record of the SPI log as one line of text:
//     1234 cs=1 tx=1b 27 rx=ff ff
// (the milliseconds; the chip-select mask; the bytes sent and received as two-digit
// lowercase hex). A failed transfer has no received bytes and ends in " result=<n>" with the
// library's result. An open of the bridge is the line "1234 open", a loss of the connection
// "1234 lost-connection". Formatting into a buffer of LineChars characters costs no heap work.
class SpiLogLine {
  public:
    static constexpr std::size_t RoomBytes = 16;  // the SPI channel's longest batch
    // Room a line needs for a transfer of `bytes` bytes each way.
    static constexpr std::size_t LineChars(std::size_t bytes) { return 72 + 6 * bytes; }

    static std::string Format(const SpiLogRecord& record);
    // The same line into `out` (no terminator), cut short at `size` characters; returns its
    // length. A buffer of LineChars(bytes) characters holds a whole line.
    static std::size_t Format(const SpiLogRecord& record, char* out, std::size_t size);
};
