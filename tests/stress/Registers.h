#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "chip/ChipTables.h"

// Which demonstration each port runs in a stress run, and the registers each port's traffic
// may carry. A port carries its demonstration's registers and those the user writes on it;
// the user's are taken from the registers neither demonstration writes, split between the
// ports, so a command the user sent on one port can never pass for the other port's. Where
// the two demonstrations write the same register, a transaction mixing their commands cannot
// be told apart by that register; everywhere else it shows as a command of the wrong port.
namespace stress {

inline constexpr int DemoCount = 9;  // the card's list, in its order

using Registers = std::bitset<256>;

// The registers demonstration `demo` writes.
inline Registers DemoRegisters(int demo) {
    using namespace chip;
    Registers r;
    const auto digits = [&r] {
        for (int d = 0; d <= 0x0f; ++d) {
            r.set(DigitRegister0 + d);
        }
    };
    switch (demo) {
        case 0:  // decimal count, blank leading positions
        case 1:  // decimal count with leading zeros
            r.set(DecodeRegister);
            digits();
            break;
        case 2:  // hexadecimal count
            r.set(DecodeRegister);
            break;
        case 3:  // group write
            r.set(GroupRegister);
            break;
        case 4:  // segment addressing
            r.set(SegmentAddressRegister).set(GroupRegister);
            break;
        case 5:  // extended digits
            r.set(ExtendedMapRegister).set(DecodeRegister);
            digits();
            break;
        case 6:  // digit blink
            r.set(DigitBlinkLowRegister).set(DigitBlinkHighRegister).set(GroupRegister);
            r.set(DecodeRegister);
            break;
        case 7:  // segment blink
            r.set(DecodeRegister).set(SegmentAddressRegister).set(GroupRegister);
            r.set(SegmentBlinkRegister0 + 2).set(SegmentBlinkRegister0 + 3);
            digits();
            break;
        case 8:  // date and time
            r.set(GroupRegister);
            digits();
            break;
        default:
            break;
    }
    return r;
}

// The demonstrations of port 1 and port 2 for a seed: port 1's goes through all nine in nine
// seeds in a row, port 2's is another one.
struct DemoChoice {
    int port[2];
};
inline DemoChoice DemosOf(std::uint32_t seed) {
    const int first = static_cast<int>(seed % DemoCount);
    const int second =
        (first + 1 + static_cast<int>((seed / DemoCount) % (DemoCount - 1))) % DemoCount;
    return {{first, second}};
}

// What each port may carry, and the entries of the card's register list the user writes on
// it.
struct PortRegisters {
    Registers allowed[2];
    std::vector<int> userEntries[2];
};
inline PortRegisters SplitRegisters(DemoChoice demos) {
    const Registers demo[2] = {DemoRegisters(demos.port[0]), DemoRegisters(demos.port[1])};
    PortRegisters split;
    split.allowed[0] = demo[0];
    split.allowed[1] = demo[1];
    int freeCount = 0;
    for (int entry = 0; entry < static_cast<int>(chip::RegisterNames.size()); ++entry) {
        const std::uint8_t address = chip::RegisterAddress(entry);
        int port = -1;
        if (demo[0][address] && !demo[1][address]) {
            port = 0;
        } else if (demo[1][address] && !demo[0][address]) {
            port = 1;
        } else if (!demo[0][address] && !demo[1][address]) {
            port = freeCount++ % 2;  // neither writes it: every other one to each port
        }
        if (port >= 0) {
            split.allowed[port].set(address);
            split.userEntries[port].push_back(entry);
        }
    }
    return split;
}

}  // namespace stress
