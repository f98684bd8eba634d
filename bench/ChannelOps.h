#pragma once

#include <cstdint>

#include "bus/Unit1.h"
#include "chip/ChipTables.h"

// The channel operations whose cost the benchmarks measure, shared by the timing benchmark
// and the instruction count so that both measure the same code. Port 1 throughout; `i`
// varies the data byte so nothing can be folded away.
namespace bench {

inline std::uint8_t DigitOf(std::uint32_t i) {
    return static_cast<std::uint8_t>(((i & 7u) << 4) | (i % 10u));
}

// One queued command; every eighth sends its batch.
inline void QueueOne(TSpiChannel& channel, std::uint32_t i) {
    channel.Queue(chip::DecodeRegister, DigitOf(i), 1);
}

// Eight commands: the eighth sends them as one transfer.
inline void EightCommandBatch(TSpiChannel& channel, std::uint32_t i) {
    for (std::uint32_t k = 0; k < 8; ++k) {
        channel.Queue(chip::DecodeRegister, DigitOf(i + k), 1);
    }
}

// One command sent on its own with its reply word read back.
inline std::uint16_t WriteReadOne(TSpiChannel& channel, std::uint32_t i) {
    return channel.WriteRead(chip::DecodeRegister, DigitOf(i), 1);
}

// `count` commands queued one after the other, then the rest flushed.
inline void QueuedRun(TSpiChannel& channel, std::uint32_t count, std::uint32_t i) {
    for (std::uint32_t k = 0; k < count; ++k) {
        channel.Queue(chip::DecodeRegister, DigitOf(i + k), 1);
    }
    channel.Flush();
}

}  // namespace bench
