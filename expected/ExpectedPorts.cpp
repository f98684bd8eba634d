/*
 * Applies a transfer's bytes, two per command, to the expected chips its chip selects reach. A
 * transfer that worked executes its commands, a failed one passes the same pairs to Lose.
 */
#include "expected/ExpectedPorts.h"

#include "chip/ChipTables.h"

namespace expected {

ExpectedPorts::ExpectedPorts(const board::BoardWiring& wiring) : wiring_(wiring) {
    Forget();
}

void ExpectedPorts::Forget() {
    chip1_.Forget();
    chip2_.Forget();
}

void ExpectedPorts::Transfer(std::uint32_t chipSelect, const std::uint8_t* tx, std::size_t txCount,
                             const std::uint8_t* rx, std::size_t rxCount, std::int32_t result,
                             std::size_t commands) {
    if (tx == nullptr) {
        txCount = 0;
    }
    if (rx == nullptr) {
        rxCount = 0;
    }
    const bool whole = commands == AllCommands;
    // Comparing with txCount / 2 keeps 2 * commands within the buffer: for 6 bytes, 2 commands
    // give 4, and 5 commands give all 6.
    const std::size_t sent = whole || commands > txCount / 2 ? txCount : 2 * commands;
    for (int port = 1; port <= 2; ++port) {
        ExpectedChip& chip = Chip(port);
        if (!wiring_.Reaches(port, chip.HasChipSelect(), chipSelect)) {
            continue;
        }
        // An odd last byte is skipped.
        for (std::size_t at = 0; at + 1 < sent; at += 2) {
            if (result == 0) {
                chip.Execute(tx[at], tx[at + 1]);
            } else {
                chip.Lose(tx[at], tx[at + 1]);
            }
        }
        const bool ownSelect = (chipSelect & wiring_.ChipSelectOf(port)) != 0;
        // Own select required: a chip reached through the other port's select takes commands, but
        // no key word.
        if (whole && result == 0 && ownSelect && rxCount >= 2) {
            chip.KeyWordRead(chip::ReplyWord(rx[rxCount - 2], rx[rxCount - 1]));
        }
    }
}

}  // namespace expected
