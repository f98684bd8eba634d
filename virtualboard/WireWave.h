#pragma once

#include <cstdint>
#include <string>

#include "board/BoardWiring.h"
#include "virtualboard/BridgeSettings.h"
#include "virtualboard/SpiEngine.h"

namespace virtualboard {

// The board's SPI wire as a value change dump (VCD, nanoseconds), for a logic analyser's
// software to read as if it had probed the board: the clock, data out and in, and each port's
// chip select (active low), clocked in the SPI mode the bridge is set to, most significant bit
// first, at its bit rate and with its three delays (chip select to data, between bytes, data
// to chip select). Pure: it turns transactions into text.
class WireWave {
  public:
    explicit WireWave(const board::BoardWiring& wiring) : wiring_(wiring) {}

    // The declarations and the idle levels at time 0.
    std::string Header() const;
    // The value changes of the transaction `record` that ended at `endUs` of bridge time under
    // `settings`, appended to `out`. The file's time 0 is a microsecond before the first
    // transaction. Transactions are laid out one after the other: one that would begin before
    // the last one ended begins when it ended.
    void Transaction(const TransferRecord& record, const SpiSettings& settings, std::int64_t endUs,
                     std::string& out);

    static constexpr std::int64_t DelayUnitNs = 100'000;  // the bridge's delays count 100 us
    // How long before the selects go low the clock is set to the mode's idle level.
    static constexpr std::int64_t ClockSettlesNs = 500;

  private:
    enum Signal : int { Clock, DataOut, DataIn, Select1, Select2, SignalCount };
    void Set(Signal signal, bool level, std::int64_t ns, std::string& out);
    void Byte(std::uint8_t out, std::uint8_t in, const SpiSettings& settings, std::int64_t& ns,
              std::string& text);

    board::BoardWiring wiring_;
    bool levels_[SignalCount] = {false, false, true, true, true};
    std::int64_t originNs_ = -1;   // bridge time at 0 in the file: before the first transaction
    std::int64_t nowNs_ = 0;       // time of the last change written
    std::int64_t writtenNs_ = -1;  // the last "#time" line
};

}  // namespace virtualboard
