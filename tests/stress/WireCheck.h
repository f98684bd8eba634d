#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "spilog/SpiLog.h"

namespace stress {

// Reads the SPI transactions the virtual board's wire carried (its wire log) and checks each:
// it selects exactly one port, carries one to eight whole two-byte commands, and every
// command is one of that port's own (its registers, or the key read 0xFF 0xFF). When each
// port is given registers of its own, a transaction that mixed the commands of the two
// ports' batches shows as a command of the other port's.
class WireCheck {
  public:
    using Registers = std::bitset<256>;

    WireCheck(const SpiLog& wire, Registers port1, Registers port2);

    // Checks the transactions added since the last call. The log keeps only its last
    // records, so it must be read before that many more have been added.
    void ReadNew();

    std::uint64_t Transactions() const { return transactions_; }
    std::uint64_t Transactions(int port) const { return perPort_[port == 2 ? 1 : 0]; }
    const std::vector<std::string>& Violations() const { return violations_; }
    // The bytes of the last transaction checked on `port` (empty before the first).
    const std::vector<std::uint8_t>& LastCommands(int port) const { return last_[port == 2]; }

  private:
    void Check(const SpiLog::Record& record);
    void Violation(const SpiLog::Record& record, const char* what);

    const SpiLog& wire_;
    Registers registers_[2];
    std::uint64_t lastSequence_ = 0;
    std::uint64_t transactions_ = 0;
    std::uint64_t perPort_[2] = {0, 0};
    std::vector<std::uint8_t> last_[2];
    std::vector<std::string> violations_;
};

}  // namespace stress
