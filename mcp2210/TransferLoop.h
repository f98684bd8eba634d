#pragma once

#include <cstddef>
#include <cstdint>

#include "mcp2210/ReportChannel.h"

namespace mcp2210 {

// Polls (0x42 with no data) made in a row without new received data before a transfer
// counts as stalled. Each is one round trip of 1 to 3 ms: at the lowest bit rate 60 bytes
// take about 320 ms to clock out, well inside this bound.
inline constexpr int MaxIdlePolls = 400;

// Moves `count` bytes (1..65535) through the SPI engine whose settings already name this
// count as the bytes per transaction: sends them in packets of at most 60 bytes (resending a
// packet the bridge answered busy), then polls until the engine reports it finished and
// every byte has come back. Received data lags one packet behind, so a transfer of up to 60
// bytes takes two exchanges. Stores `count` received bytes in `rx`. Returns Ok or a negative
// Error; after a failure the engine may be left half-way.
std::int32_t RunTransfer(ReportChannel& channel, const std::uint8_t* tx, std::uint8_t* rx,
                         std::size_t count);

}  // namespace mcp2210
