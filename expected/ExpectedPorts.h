#pragma once

#include <cstddef>
#include <cstdint>

#include "board/BoardWiring.h"
#include "expected/ExpectedChip.h"

namespace expected {

// Both ports' expected chips and how a transfer reaches them: each transfer's commands go to
// the chips its chip selects reach (a model without chip select takes the commands of both
// ports), and the reply word of a transfer that worked is the key word last read on its
// port. A plain value: the live display holds one, and a replay copies and advances others.
// No lock, no heap work.
class ExpectedPorts {
  public:
    // Every command of a transfer, its reply word too.
    static constexpr std::size_t AllCommands = static_cast<std::size_t>(-1);

    explicit ExpectedPorts(const board::BoardWiring& wiring = {});

    ExpectedChip& Chip(int port) { return port == 2 ? chip2_ : chip1_; }
    const ExpectedChip& Chip(int port) const { return port == 2 ? chip2_ : chip1_; }

    // The first `commands` commands of a transfer (the reply word only with all of them).
    void Transfer(std::uint32_t chipSelect, const std::uint8_t* tx, std::size_t txCount,
                  const std::uint8_t* rx, std::size_t rxCount, std::int32_t result,
                  std::size_t commands = AllCommands);
    // Both ports unknown again.
    void Forget();

  private:
    board::BoardWiring wiring_;
    ExpectedChip chip1_;
    ExpectedChip chip2_;
};

}  // namespace expected
