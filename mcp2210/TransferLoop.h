#pragma once

#include <cstddef>
#include <cstdint>

#include "mcp2210/Protocol.h"
#include "mcp2210/ReportChannel.h"

namespace mcp2210 {

// Polls (0x42 with no data) made in a row without new received data before a transfer
// counts as stalled, on a transport whose time does not pass by itself; elsewhere the
// transfer's time bound (the wire time and TransferMarginUs) ends it first.
inline constexpr int MaxIdlePolls = 400;
// What a transfer may take beyond its wire time before it counts as stalled: USB round trips
// and a bridge a little slower than its settings say.
inline constexpr std::int64_t TransferMarginUs = 300000;
// The longest wire the program asks for: 64 bytes at 24 kbit/s, its slowest rate.
inline constexpr std::int64_t LongestWireBitsUs = (64 * 8 * 1000000 + 23999) / 24000;

// The time the bridge's engine needs to clock `count` bytes out under `applied` settings:
// the bits at the bit rate (rounded up to whole microseconds) and the three delays (before
// the first byte, after the last, between bytes).
std::int64_t WireTimeUs(const protocol::SpiSettings& applied, std::size_t count);
// The time the loop waits without asking once every packet has gone: the wire time, but
// never more than the longest wire the program asks for plus the three delays, whatever the
// settings say (a slower wire is polled for).
std::int64_t WireWaitUs(const protocol::SpiSettings& applied, std::size_t count);

// Moves `count` bytes (1..65535) through the SPI engine whose settings already name this
// count as the bytes per transaction: sends them in packets of at most 60 bytes (resending a
// packet the bridge answered busy), then polls until the engine reports it finished and
// every byte has come back. Received data lags one packet behind, so a transfer of up to 60
// bytes takes two exchanges at least. `waitUs` is what the wire needs (WireWaitUs): when the
// last packet has gone and the wire is still clocking, the loop waits out the rest once
// instead of asking a bridge that could only answer busy; a bridge that is slower than that
// is asked again as before, until `boundUs` from the first packet (the wire time and
// TransferMarginUs), when the transfer has stalled. Stores `count` received bytes in `rx`.
// Returns Ok or a negative Error; after a failure the engine may be left half-way.
std::int32_t RunTransfer(ReportChannel& channel, const std::uint8_t* tx, std::uint8_t* rx,
                         std::size_t count, std::int64_t waitUs, std::int64_t boundUs);

}  // namespace mcp2210
