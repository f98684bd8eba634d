#pragma once

#include <bitset>
#include <vector>

#include "chip/ChipTables.h"

// The registers each port's traffic may carry in the stress run, disjoint between the ports:
// port 1 runs the group-write demonstration (0x1d) and takes the blink, speed, segment,
// extended and mapping registers from the user; port 2 runs a decimal count (the decode
// register 0x1b, and 0x00-0x0f to blank unused positions) and takes those from the user.
namespace stress {

// Entries of the card's register list whose addresses belong to `port`.
inline std::vector<int> PortRegisterEntries(int port) {
    std::vector<int> entries;
    for (int entry = 0; entry < static_cast<int>(chip::RegisterNames.size()); ++entry) {
        const std::uint8_t address = chip::RegisterAddress(entry);
        const bool port2 = address <= 0x0f || address == chip::DecodeRegister;
        if (port2 == (port == 2)) {
            entries.push_back(entry);
        }
    }
    return entries;
}

// Addresses of `port`'s registers.
inline std::bitset<256> PortRegisters(int port) {
    std::bitset<256> registers;
    for (int entry : PortRegisterEntries(port)) {
        registers.set(chip::RegisterAddress(entry));
    }
    return registers;
}

}  // namespace stress
