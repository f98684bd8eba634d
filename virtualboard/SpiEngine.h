#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "virtualboard/BridgeSettings.h"

namespace virtualboard {

// The side of the SPI wire the engine drives: the chips behind the chip-select lines.
class SpiWire {
  public:
    virtual ~SpiWire() = default;
    // The transaction starts: the chip selects go to their active values. Returns the
    // chip-select lines that are low (bit 0 = GP0 / port 1, bit 1 = GP1 / port 2).
    virtual std::uint32_t Select() = 0;
    // One byte out, one byte in.
    virtual std::uint8_t Clock(std::uint8_t out) = 0;
    // The transaction ends: the chip selects go back to idle.
    virtual void Release() = 0;
};

// One SPI transaction as the wire saw it.
struct TransferRecord {
    std::uint32_t chipSelects = 0;  // lines that were low, bit 0 = port 1, bit 1 = port 2
    std::vector<std::uint8_t> tx;
    std::vector<std::uint8_t> rx;
};

// The transfer engine behind command 0x42. A transaction of `bytesPerTransaction` bytes is
// fed by packets of up to 60 bytes; each answer carries the bytes received during the
// packets before it, so received data lags one packet:
//   first packet taken       -> engine status 0x20, nothing received yet
//   later packets            -> 0x30 and the bytes received so far, or
//                               0x10 once all bytes are sent and handed back (selects idle)
// While the bytes of the last packet are still being clocked out the engine answers busy
// (0xF8) and does not take the packet. Time is the bridge's own (microseconds).
// No heap work per packet once a transaction of the size has been seen: the record's vectors
// keep their room from one transaction to the next.
class SpiEngine {
  public:
    static constexpr int MaxPacket = 60;
    enum : std::uint8_t { Started = 0x20, Receiving = 0x30, Finished = 0x10 };

    struct Answer {
        std::uint8_t status = 0;  // 0x00 taken, 0xF8 busy
        std::uint8_t engineStatus = Finished;
        std::array<std::uint8_t, MaxPacket> received{};  // the first receivedCount bytes
        int receivedCount = 0;
        // When the wire transaction just ended: its record, valid until the next Packet.
        const TransferRecord* completed = nullptr;
        int taken = 0;                // bytes of the packet clocked out
        std::int64_t clockingUs = 0;  // wire time of the bytes taken
    };

    // True from the first packet of a transaction until its finish was reported.
    bool Active() const { return active_; }
    // True while the chip selects are active.
    bool Selecting() const { return active_ && sent_ < total_; }

    // A packet of `count` bytes (0 polls). Guess: a poll with nothing under way is answered
    // finished (0x10) with nothing received; whether a real board does so or starts a
    // transaction (StartEmpty) is for a board to show.
    Answer Packet(const std::uint8_t* data, int count, const SpiSettings& settings,
                  std::int64_t nowUs, SpiWire& wire);
    // Starts a transaction of the settings' length with nothing sent yet (answered 0x20): the
    // chip selects go active and the engine waits for the bytes. Only when nothing is under
    // way.
    Answer StartEmpty(const SpiSettings& settings, SpiWire& wire);
    // Abandons a transaction under way (0x11, power loss): selects idle, received bytes lost.
    void Cancel(SpiWire& wire);

  private:
    void Begin(const SpiSettings& settings, SpiWire& wire);
    // True when the transaction ended with these bytes.
    bool ClockOut(const std::uint8_t* data, int count, SpiWire& wire);

    bool active_ = false;
    int total_ = 0;
    int sent_ = 0;
    std::array<std::uint8_t, MaxPacket> unreturned_{};  // received during the last packet
    int unreturnedCount_ = 0;
    std::int64_t busyUntilUs_ = 0;
    TransferRecord record_;
};

}  // namespace virtualboard
