#pragma once

#include <array>
#include <cstdint>

#include "chip/SimulatedChip.h"

namespace expected {

// What one chip should show, as far as the commands sent to it tell: the simulated chip's
// state machine, fed the same commands, plus what of that state is known. Before the first
// command, and after Forget (a reconnection: the chip may have been powered off), nothing
// is known; each command makes known what it sets. A command that may or may not have
// reached the chip (a failed transfer) makes unknown what it would have set.
//
// The picture treats unknown settings as the chip's power-up values (no blinking, no
// mapping) and says which settings those are; unknown segments are reported as such, never
// as lit or dark. No lock: the owner serialises every call.
struct ExpectedSnapshot {
    chip::ChipSnapshot chip;  // `shown`, `blinking`, `registers` as the model has them
    // Per digit register: the segments whose state is unknown (a 1 bit each).
    std::array<std::uint8_t, chip::PositionCount> unknownSegments{};
    // The same per position as shown (the extended mapping may show another register).
    std::array<std::uint8_t, chip::PositionCount> unknownShown{};
    // Per register address: written since the state was last forgotten.
    std::array<bool, chip::RegisterSpace> known{};
    bool keyWordKnown = false;
    std::uint16_t keyWord = 0xFFFF;
    // Settings the picture depends on that were never written.
    bool blinkUnknown = true;
    bool mappingUnknown = true;
};

class ExpectedChip {
  public:
    // `model`: an index into chip::ModelNames.
    explicit ExpectedChip(int model = 2);

    void SetModel(int model) { chip_.SetModel(model); }
    int Model() const { return chip_.Model(); }
    bool HasChipSelect() const { return chip_.HasChipSelect(); }

    // Everything unknown again.
    void Forget();
    // A command the chip received.
    void Execute(std::uint8_t address, std::uint8_t data);
    // A command the chip may or may not have received.
    void Lose(std::uint8_t address, std::uint8_t data);
    // The reply word the chip gave during a transfer.
    void KeyWordRead(std::uint16_t keyWord);

    // The picture at time `nowUs` of the program's clock (blinking goes by it).
    ExpectedSnapshot Snapshot(std::int64_t nowUs) const;

  private:
    // The segments of digit register `position` whose state `data` at `address` sets.
    void MarkSet(std::uint8_t address, std::uint8_t data, bool known);

    chip::SimulatedChip chip_;
    std::array<bool, chip::RegisterSpace> known_{};
    std::array<std::uint8_t, chip::PositionCount> knownSegments_{};
    bool keyWordKnown_ = false;
    std::uint16_t keyWord_ = 0xFFFF;
};

}  // namespace expected
