#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "virtualboard/BridgeSettings.h"

// Building raw 64-byte bridge requests for the tests: a command code and (offset, byte)
// pairs, everything else zero.
namespace vbtest {

using virtualboard::Report;

inline Report Request(std::uint8_t code, std::initializer_list<std::pair<int, int>> bytes = {}) {
    Report r{};
    r[0] = code;
    for (const auto& [at, value] : bytes) {
        r[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(value);
    }
    return r;
}

// 0x21 with GP0 and GP1 chip selects, GP3 dedicated, the rest GPIO inputs.
inline Report BoardPinSettings() {
    return Request(0x21, {{4, 1}, {5, 1}, {7, 2}, {13, 0xff}, {14, 0x01}, {15, 0xff}, {16, 1}});
}

// 0x40: `rate` bit/s, idle 0x1ff, the given active value, no delays, `bytes` per
// transaction, mode 3.
inline Report SpiSettingsRequest(std::uint32_t rate, std::uint16_t active, std::uint16_t bytes) {
    Report r = Request(0x40);
    virtualboard::Put32(r, 4, rate);
    virtualboard::Put16(r, 8, 0x1ff);
    virtualboard::Put16(r, 10, active);
    virtualboard::Put16(r, 18, bytes);
    r[20] = 3;
    return r;
}

// 0x42 carrying `data`.
inline Report TransferRequest(std::initializer_list<std::uint8_t> data = {}) {
    Report r = Request(0x42);
    r[1] = static_cast<std::uint8_t>(data.size());
    int at = 4;
    for (std::uint8_t byte : data) {
        r[static_cast<std::size_t>(at++)] = byte;
    }
    return r;
}

}  // namespace vbtest
