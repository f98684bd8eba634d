#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "board/BoardWiring.h"
#include "expected/ExpectedDisplay.h"
#include "expected/ExpectedPorts.h"
#include "expected/TrafficHistory.h"

namespace expected {

// An SPI log file read back for the expected display, without a board: every transfer, open
// and gap of the file kept (however many), numbered from 1 in the file's order, and the
// state of both ports after every CheckpointEvery of them, so that the state at any one is
// rebuilt from at most that many. The file does not say which model each port had: the
// models are given.
class SpiLogReplay final : public TrafficHistory {
  public:
    static constexpr std::size_t CheckpointEvery = 256;

    struct Loaded {
        std::unique_ptr<SpiLogReplay> replay;  // none when `troubles` has any
        // One for each line that cannot be replayed: "<name>:<line>: <why>".
        std::vector<std::string> troubles;
    };

    // Reads the file's lines from `in` (named `name` in the troubles); `models` are the
    // indices into chip::ModelNames of port 1 and port 2.
    static Loaded Read(std::istream& in, const std::string& name, std::array<int, 2> models,
                       const board::BoardWiring& wiring = {});

    SpiLogReplay(std::vector<ExpectedDisplay::Traffic> traffic, std::array<int, 2> models,
                 const board::BoardWiring& wiring = {});

    std::size_t Count() const { return traffic_.size(); }
    const std::array<int, 2>& Models() const { return models_; }
    // Feeds every entry to `display` as the bus would have, stamped with the file's
    // milliseconds, so that its picture is the file's end.
    void FeedTo(ExpectedDisplay& display) const;

    std::uint64_t TrafficAfter(std::uint64_t sequence,
                               std::vector<ExpectedDisplay::Traffic>& out) const override;
    bool StateAt(std::uint64_t sequence, std::size_t commands, ExpectedPorts& out) const override;

  private:
    std::vector<ExpectedDisplay::Traffic> traffic_;  // [i] is sequence i + 1
    std::array<int, 2> models_;
    std::vector<ExpectedPorts> checkpoints_;  // [k]: after the first k * CheckpointEvery
};

}  // namespace expected
