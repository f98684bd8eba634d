#pragma once

#include <array>
#include <cstdint>

#include "chip/SimulatedChip.h"

namespace expected {

// How much of a segment, a register or a setting the commands sent to a chip tell.
//   Known:   it follows from commands whose effect the chip tables define.
//   Assumed: it follows only from what the tables leave to the chip (the decimal point after a
//            decode write, the shapes of values 10-15, the effects of 0x1e and 0x20, the blink
//            rate, the power-up blink and mapping, commands the tables do not define); the
//            picture then shows the simulated chip's choice, which another chip may not make.
//   Unknown: the commands have not told it (never written since the last open, or a failed
//            transfer may or may not have changed it).
enum class Knowledge : std::uint8_t { Unknown, Assumed, Known };

// What one chip should show, as far as the commands sent to it tell.
struct ExpectedSnapshot {
    chip::ChipSnapshot chip;  // `shown`, `blinking`, `registers` as the model has them
    // Per digit register: the segments whose state is unknown, and those only assumed.
    std::array<std::uint8_t, chip::PositionCount> unknownSegments{};
    std::array<std::uint8_t, chip::PositionCount> assumedSegments{};
    // The same per position as shown (mapping and blinking included).
    std::array<std::uint8_t, chip::PositionCount> unknownShown{};
    std::array<std::uint8_t, chip::PositionCount> assumedShown{};
    // Per register address: its value as last written is known, or only assumed (a command
    // the tables do not define came after it, or part of it is the chip's choice).
    std::array<bool, chip::RegisterSpace> known{};
    std::array<bool, chip::RegisterSpace> assumed{};
    bool keyWordKnown = false;
    std::uint16_t keyWord = 0xFFFF;
    // What of the picture is only assumed, port-wide: some shown position's blinking (its
    // blink registers never written: steady is the power-up guess), the mapping (0x20
    // written), the decoding (0x1e written), or an undefined command since the last open.
    bool blinkAssumed = false;
    bool mappingAssumed = false;
    bool decodeAssumed = false;
    bool undefinedCommand = false;
};

// One chip followed through the commands it is sent: the simulated chip's state machine fed
// the same commands, plus what of that state is known, assumed or unknown. Before the first
// command, and after Forget (a reconnection: the chip may have been powered off), everything
// is unknown. No lock: the owner serialises every call.
class ExpectedChip {
  public:
    // `model`: an index into chip::ModelNames.
    explicit ExpectedChip(int model = 2);

    // A model with or without a chip select takes other commands: what was worked out under
    // the other kind is forgotten.
    void SetModel(int model);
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

    // Whether the chip tables define what `address` with `data` does.
    static bool Defined(std::uint8_t address, std::uint8_t data);

  private:
    void Mark(std::uint8_t address, std::uint8_t data, Knowledge knowledge);
    void MarkSegments(int digitRegister, std::uint8_t bits, Knowledge knowledge);
    void MarkDecode(std::uint8_t data, Knowledge knowledge);
    // What was known becomes assumed: the chip may have done anything since.
    void Demote(bool registersToo);
    Knowledge DigitRegisterKnowledge(int digitRegister) const;
    bool BlinkKnown(int digitRegister) const;
    void ShowPosition(int position, ExpectedSnapshot& s) const;

    chip::SimulatedChip chip_;
    std::array<Knowledge, chip::RegisterSpace> registers_{};
    // Per digit register: the segment bits known, and those assumed (never both).
    std::array<std::uint8_t, chip::PositionCount> knownBits_{};
    std::array<std::uint8_t, chip::PositionCount> assumedBits_{};
    bool decodeWritten_ = false;   // 0x1e since the last open
    bool mappingWritten_ = false;  // 0x20 since the last open
    bool undefinedSeen_ = false;
    bool keyWordKnown_ = false;
    std::uint16_t keyWord_ = 0xFFFF;
};

}  // namespace expected
