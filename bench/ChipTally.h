#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "virtualboard/VirtualBoard.h"

namespace bench {

// Counts, on the chips' side of the virtual board, the values a viewer saw (a transaction
// that changed a chip's digits: SimulatedChip::Pictures) and the fewest USB report exchanges
// the bridge needs to carry the commands that made them: each value's commands in one
// transaction (2 exchanges while its bytes fit one 60-byte packet, one more for each further
// packet) and a settings write whenever the chip select or length differs from the
// transaction before. What the program actually sent plays no part in the minimum.
// Installs itself as the board's change observer (the board must have no window).
class ChipTally {
  public:
    struct Figures {
        std::uint64_t values = 0;
        std::uint64_t minimumExchanges = 0;
        std::uint64_t minimumSettingsWrites = 0;
    };

    explicit ChipTally(virtualboard::VirtualBoard& board);
    ~ChipTally();
    ChipTally(const ChipTally&) = delete;
    ChipTally& operator=(const ChipTally&) = delete;

    Figures Now() const;

  private:
    struct Port {
        std::uint64_t changes = 0;   // the chip's change counter when last looked at
        std::uint64_t pictures = 0;  // its picture counter then
        std::uint64_t commands = 0;  // commands since its last value
    };
    void Look();

    virtualboard::VirtualBoard& board_;
    mutable std::mutex mutex_;
    std::array<Port, 2> ports_{};
    Figures figures_;
    std::uint32_t lastChipSelect_ = 0;
    std::uint64_t lastLength_ = 0;
};

}  // namespace bench
