#include "virtualboard/BridgeVariant.h"

#include <algorithm>

namespace virtualboard {
namespace {

constexpr std::uint32_t ExactClock = 12000000;
constexpr std::uint32_t ExactMinRate = 1500;

// Guess: the coarse set stands for what one configuration tool's list of applied rates shows
// (its top 3 Mbit/s, no 6, 4 or 2.4 Mbit/s, its lowest 1,464 bit/s); which rates a real board
// applies in between, and whether it rounds down everywhere, is for a real board to show
// (--check-board reads the applied rate back with 0x41).
constexpr std::uint32_t CoarseClock = 3000000;
constexpr std::uint32_t CoarseDividers = 256;
constexpr std::uint32_t CoarsePrescalers[] = {1, 2, 4, 8};

// The smallest whole division of 12 MHz not faster than asked, its rate rounded up to whole
// bit/s: applying an applied rate again gives the same rate (64000 becomes 63830).
std::uint32_t ExactRate(std::uint32_t asked) {
    const std::uint32_t wanted = std::clamp(asked, ExactMinRate, ExactClock);
    const std::uint32_t divider = (ExactClock + wanted - 1) / wanted;
    return (ExactClock + divider - 1) / divider;
}

// The fastest rate of the set not above `asked` (the slowest when all are), rounded down to
// whole bit/s as the bridge reports it: 64000 becomes 63829, 4800 becomes 4777. Asked for a
// rate it reported, the bridge rounds down again unless that rate is whole (63829 becomes
// 62500): a caller asks for the rate it wants, never the one it was given back.
std::uint32_t CoarseRate(std::uint32_t asked) {
    // The rates are 3 MHz / n for n = prescaler x divider: the fastest not above asked has
    // the smallest such n not below 3 MHz / asked.
    const std::uint32_t wanted = std::max<std::uint32_t>(asked, 1);
    const std::uint32_t least = std::max<std::uint32_t>((CoarseClock + wanted - 1) / wanted, 1);
    std::uint32_t n = CoarsePrescalers[3] * CoarseDividers;  // the slowest
    for (std::uint32_t prescaler : CoarsePrescalers) {
        if (least <= prescaler * CoarseDividers) {
            n = (least + prescaler - 1) / prescaler * prescaler;
            break;
        }
    }
    return CoarseClock / n;
}

}  // namespace

const char* NameOf(BridgeVariant variant) {
    return variant == BridgeVariant::Coarse ? "coarse" : "exact";
}

std::optional<BridgeVariant> BridgeVariantNamed(std::string_view name) {
    for (int kind = 0; kind < BridgeVariantKinds; ++kind) {
        const auto variant = static_cast<BridgeVariant>(kind);
        if (name == NameOf(variant)) {
            return variant;
        }
    }
    return std::nullopt;
}

std::uint32_t AppliedBitRate(BridgeVariant variant, std::uint32_t asked) {
    return variant == BridgeVariant::Coarse ? CoarseRate(asked) : ExactRate(asked);
}

}  // namespace virtualboard
