#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace virtualboard {

// Which of two plausible bridges the simulated one is. How the part rounds a bit rate and what
// its answer to 0x40 holds are not documented; a real board shows which (--check-board prints
// the answer's kind), and the driver must work with either.
enum class BridgeVariant {
    // Every whole division of the 12 MHz clock, reported rounded up to whole bit/s, and the
    // answer to 0x40 holds the settings as applied.
    Exact,
    // A coarser set (3 MHz over an 8-bit divider times a prescaler of 1, 2, 4 or 8: at most 3
    // Mbit/s, at least 1,464 bit/s, no 6, 4 or 2.4 Mbit/s), the fastest rate not above the
    // one asked for, reported rounded down; the answer to 0x40 repeats the request and only
    // 0x41 tells what was applied.
    Coarse,
};
inline constexpr int BridgeVariantKinds = 2;

// The names the command line and the gadget board's commands use: "exact", "coarse".
const char* NameOf(BridgeVariant variant);
std::optional<BridgeVariant> BridgeVariantNamed(std::string_view name);

// The bit rate this variant applies when `asked` is asked for, as its reports give it.
std::uint32_t AppliedBitRate(BridgeVariant variant, std::uint32_t asked);

}  // namespace virtualboard
