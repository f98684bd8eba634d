#pragma once

#include <cstdint>
#include <vector>

// One SPI transfer as the SPI log keeps it, or a mark where the chips' state known before it
// no longer holds and no transfer: an open of the bridge (`opened`) or a loss of the
// connection (`lostConnection`).
struct SpiLogRecord {
    std::uint64_t sequence = 0;  // 1 for the first record ever added, then one more each
    std::int64_t ms = 0;         // since the log was made, on the program clock
    std::uint32_t chipSelect = 0;
    std::vector<std::uint8_t> tx;
    std::vector<std::uint8_t> rx;  // none when the transfer failed
    std::int32_t result = 0;       // the library's result
    bool opened = false;
    bool lostConnection = false;

    bool IsTransfer() const { return !opened && !lostConnection; }
};
