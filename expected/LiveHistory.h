#pragma once

#include "expected/ExpectedDisplay.h"
#include "expected/TrafficHistory.h"

namespace expected {

// The live display's ring as a window's history: what it still keeps.
class LiveHistory final : public TrafficHistory {
  public:
    explicit LiveHistory(const ExpectedDisplay& display) : display_(display) {}

    std::uint64_t TrafficAfter(std::uint64_t sequence,
                               std::vector<ExpectedDisplay::Traffic>& out) const override {
        return display_.TrafficAfter(sequence, out);
    }
    bool StateAt(std::uint64_t sequence, std::size_t commands, ExpectedPorts& out) const override {
        return display_.StateAt(sequence, commands, out);
    }

  private:
    const ExpectedDisplay& display_;
};

}  // namespace expected
