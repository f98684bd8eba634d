#pragma once

#include <array>
#include <cstdint>

// One VT441x display-driver chip as a pure state machine: bytes come in under a chip select,
// registers and key state change, and a snapshot tells a renderer what the digits show at a
// given time. It renders nothing and has no lock: its owner serialises every call.
//
// Behaviour of the simulated part where the chip's own data sheet would decide:
// - Digit registers of positions the model lacks are stored like the others; the display
//   shows only the model's positions, so choosing a larger model reveals them.
// - Blink speed 0x1a: bits 0-1 choose the blink period, 0 = 1 s, 1 = 0.5 s, 2 = 0.25 s,
//   3 = 2 s; a blinking segment is lit in the first half of each period. Other bits stored.
// - Extended decode 0x1e: bit 0 set makes decoded values 10-15 show H, L, P, low bar, minus
//   and high bar instead of A, b, C, d, E, F. Other bits stored.
// - Extended mapping 0x20: the low nibble rotates the picture towards higher positions
//   within the model's digits (position p shows the digit register p - n, wrapping round);
//   blink settings travel with their digit register. The high nibble is stored.
// - Addresses outside the register map (0x1f, 0x21-0xfe) and the read command 0xff change
//   nothing. A command cut short by the end of a transaction is dropped.
// - Power-up: every digit dark, every other register 0, key line high.
namespace chip {

inline constexpr int RegisterSpace = 0x21;  // addresses 0x00..0x20
inline constexpr int KeyCount = 16;
inline constexpr int PositionCount = 16;

// What the digits and registers of a chip look like at one moment.
struct ChipSnapshot {
    int model = 0;
    int digitCount = 0;
    bool hasChipSelect = true;
    // Segment byte of each position as the eye sees it now (0 bit = lit): blinking segments
    // in their dark half read dark; positions the model lacks read 0xFF.
    std::array<std::uint8_t, PositionCount> shown{};
    // Per position: the lit segments that blink (a 1 bit per blinking segment).
    std::array<std::uint8_t, PositionCount> blinking{};
    bool blinkLitPhase = true;
    // The last data byte written to each address; 0x00-0x0f hold the digits' segment bytes.
    std::array<std::uint8_t, RegisterSpace> registers{};
    std::uint16_t keyWord = 0xFFFF;
    bool keyLine = true;
    std::uint64_t changes = 0;
    std::uint64_t pictures = 0;  // SimulatedChip::Pictures
};

class SimulatedChip {
  public:
    // `model`: an index into chip::ModelNames.
    explicit SimulatedChip(int model = 2);

    // Model choice (out-of-range indices are ignored). Registers are kept.
    void SetModel(int model);
    int Model() const { return model_; }
    int DigitCount() const;
    bool HasChipSelect() const;

    // SPI framing: a transaction starts with the chip selected, then each byte in is
    // answered by one byte out (the key word's low byte during an address byte, its high
    // byte during a data byte), and ends when the chip is deselected.
    void BeginTransaction();
    std::uint8_t Exchange(std::uint8_t in);
    void EndTransaction();
    // Carries out one whole command (address, data) at once.
    void Execute(std::uint8_t address, std::uint8_t data);

    // Key k (0-15) of the 4 x 4 keypad is bit (k + 8) mod 16 of the key word, 0 = pressed.
    // Every change of a key toggles the key line.
    void SetKey(int key, bool pressed);
    bool KeyPressed(int key) const;
    std::uint16_t KeyWord() const;
    bool KeyLine() const { return keyLine_; }

    // Power cycle: registers to their power-up values, key line high. Model and held keys
    // stay, as they belong to the hardware.
    void PowerUp();

    std::uint8_t Register(std::uint8_t address) const;
    // Grows with every command carried out, key change, model change and power-up.
    std::uint64_t Changes() const { return changes_; }
    // Grows with every transaction after which the digits' registers (0x00-0x0f) hold other
    // values than when it began: the pictures a viewer saw, however many commands each took.
    std::uint64_t Pictures() const { return pictures_; }
    // The picture at time `nowUs` of the program's clock.
    ChipSnapshot Snapshot(std::int64_t nowUs) const;

    // The digit register whose picture position `position` (below DigitCount) shows: itself,
    // unless the extended mapping rotates the picture.
    int SourceRegisterOf(int position) const;

    static int BlinkPeriodMs(std::uint8_t speedRegister);
    // Segment byte of a decoded digit value 0-15.
    static std::uint8_t DecodeGlyph(std::uint8_t value, bool alternateLetters);

  private:
    std::uint8_t BlinkMaskOf(int digitRegister) const;

    int model_;
    std::array<std::uint8_t, RegisterSpace> registers_{};
    std::uint16_t pressed_ = 0;  // bit k = key k held
    bool keyLine_ = true;
    bool expectAddress_ = true;
    std::uint8_t address_ = 0;
    std::uint64_t changes_ = 0;
    std::uint64_t pictures_ = 0;
    std::array<std::uint8_t, PositionCount> digitsAtBegin_{};
};

}  // namespace chip
