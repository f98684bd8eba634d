#pragma once

#include <cstddef>
#include <cstdint>

#include "mcp2210/Protocol.h"
#include "mcp2210/ReportChannel.h"

namespace mcp2210 {

// Polls (0x42 with no data) made in a row without new received data before a transfer
// counts as stalled. Each is one round trip of 1 to 3 ms: at the lowest bit rate 60 bytes
// take about 320 ms to clock out, well inside this bound.
inline constexpr int MaxIdlePolls = 400;

// The time the bridge's engine needs to clock `count` bytes out under `applied` settings:
// the bits at the bit rate (rounded up to whole microseconds) and the three delays (before
// the first byte, after the last, between bytes).
std::int64_t WireTimeUs(const protocol::SpiSettings& applied, std::size_t count);

// Moves `count` bytes (1..65535) through the SPI engine whose settings already name this
// count as the bytes per transaction: sends them in packets of at most 60 bytes (resending a
// packet the bridge answered busy), then polls until the engine reports it finished and
// every byte has come back. Received data lags one packet behind, so a transfer of up to 60
// bytes takes two exchanges at least. `wireUs` is what the wire needs (WireTimeUs): when the
// last packet has gone and the wire is still clocking, the loop waits out the rest once
// instead of asking a bridge that could only answer busy; a bridge that is slower than that
// is asked again as before. Stores `count` received bytes in `rx`. Returns Ok or a negative
// Error; after a failure the engine may be left half-way.
std::int32_t RunTransfer(ReportChannel& channel, const std::uint8_t* tx, std::uint8_t* rx,
                         std::size_t count, std::int64_t wireUs);

}  // namespace mcp2210
