#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "expected/ExpectedDisplay.h"
#include "expected/ExpectedPorts.h"

namespace expected {

// The transfers a window of the expected display lists, and the chips' state at any of them:
// the live display's ring, or a whole SPI log file read back.
class TrafficHistory {
  public:
    virtual ~TrafficHistory() = default;

    // The transfers kept that came after `sequence`, oldest first, into `out` (cleared
    // first). Returns how many after `sequence` are no longer kept.
    virtual std::uint64_t TrafficAfter(std::uint64_t sequence,
                                       std::vector<ExpectedDisplay::Traffic>& out) const = 0;
    // Into `out`, both ports as they were after the first `commands` commands of the
    // transfer `sequence` (ExpectedPorts::AllCommands: right after it). False when that
    // transfer is no longer kept, or not yet there.
    virtual bool StateAt(std::uint64_t sequence, std::size_t commands,
                         ExpectedPorts& out) const = 0;
};

}  // namespace expected
