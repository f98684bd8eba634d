#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "board/BoardWiring.h"
#include "bus/TransferObserver.h"
#include "expected/ExpectedChip.h"
#include "expected/ExpectedPorts.h"
#include "platform/ObserverSlot.h"

namespace expected {

// The expected display of both ports, fed by the transfers the bridge library reports
// (LoggingBridge), on a real board as on the virtual one: each transfer's commands go to the
// chips its chip selects reach (ExpectedPorts), and an open of the bridge or a loss of the
// connection makes everything unknown again. The last TrafficCapacity transfers, opens and
// losses are kept for a viewer, with the state before the oldest of them, so that the state
// at any of them can be rebuilt.
//
// Thread-safe. Feeding costs the bus thread a short lock of its own (never the bus lock) and
// no heap work: the transfer ring is fixed in size. The change observer runs on the feeding
// thread and must return at once.
class ExpectedDisplay final : public TransferObserver {
  public:
    static constexpr std::size_t TrafficCapacity = 512;
    static constexpr std::size_t KeptBytes = 16;  // of each transfer; the channel sends no more

    struct Traffic {
        std::uint64_t sequence = 0;  // 1 for the first transfer, then one more each
        std::int64_t ms = 0;         // since StampFrom's start, on the program clock
        std::uint32_t chipSelect = 0;
        std::uint32_t txCount = 0;  // bytes kept: at most KeptBytes
        std::uint32_t rxCount = 0;
        std::int32_t result = 0;
        bool opened = false;          // an open of the bridge, not a transfer
        bool lostConnection = false;  // a loss of the connection, not a transfer
        std::array<std::uint8_t, KeptBytes> tx{};
        std::array<std::uint8_t, KeptBytes> rx{};
        // What a replay needs besides: each port's model then, the ports forgotten by a model
        // change since the entry before (bit 0: port 1), and for a replayed log's gap, how
        // many transfers are missing there (no transfer: the chips may have been sent
        // anything).
        std::array<std::uint8_t, 2> models{};
        std::uint8_t forgotten = 0;
        std::uint64_t lost = 0;
    };

    // `wiring`: which chip-select line reaches which port.
    explicit ExpectedDisplay(const board::BoardWiring& wiring = {});
    ExpectedDisplay(const ExpectedDisplay&) = delete;
    ExpectedDisplay& operator=(const ExpectedDisplay&) = delete;

    // A transfer, an open and a loss at `nowMs` on the program clock (LoggingBridge).
    void TransferDone(std::int64_t nowMs, std::uint32_t chipSelect, const std::uint8_t* tx,
                      std::size_t txCount, const std::uint8_t* rx, std::size_t rxCount,
                      std::int32_t result) override;
    void BridgeOpened(std::int64_t nowMs) override;
    void ConnectionLost(std::int64_t nowMs) override;
    // The same, stamped now.
    void TransferDone(std::uint32_t chipSelect, const std::uint8_t* tx, std::size_t txCount,
                      const std::uint8_t* rx, std::size_t rxCount, std::int32_t result);
    void BridgeOpened();

    // Stamps what comes from now on with the milliseconds since `startMs` on the program
    // clock (the SPI log's start, so that both name a transfer alike); by default since the
    // display was made.
    void StampFrom(std::int64_t startMs);

    // The chip-select line of `port`'s chip on the board.
    std::uint32_t ChipSelectOf(int port) const { return wiring_.ChipSelectOf(port); }

    // The model chosen for `port` (1 or 2): its digits and whether it has a chip select.
    void SetModel(int port, int model);
    ExpectedSnapshot Snapshot(int port, std::int64_t nowUs) const;

    // Into `out`, both ports as they were after the first `commands` commands of the kept
    // transfer `sequence` (ExpectedPorts::AllCommands: right after it), rebuilt from the
    // state before the oldest one kept. False when `sequence` is no longer kept or not yet
    // there. The ring is copied under the lock, the rebuilding done outside it.
    bool StateAt(std::uint64_t sequence, std::size_t commands, ExpectedPorts& out) const;
    // Advances `ports` by `traffic` as the display was advanced by it: its models and
    // forgetting first, then the transfer's first `commands` commands, or the open or gap.
    static void Replay(ExpectedPorts& ports, const Traffic& traffic,
                       std::size_t commands = ExpectedPorts::AllCommands);

    // The transfers kept that came after `sequence`, oldest first, into `out` (cleared
    // first). Returns how many after `sequence` are no longer kept.
    std::uint64_t TrafficAfter(std::uint64_t sequence, std::vector<Traffic>& out) const;
    // Grows with every transfer, open and model change. Read and grown sequentially
    // consistent: a viewer that clears a flag of its own and then reads this, while the
    // feeding thread makes it grow and then sets the flag, sees one or the other.
    std::uint64_t Changes() const { return changes_.load(); }

    // Called after every change, on the thread that made it. Calls are serialised with this
    // setter: once it has returned, the observer it replaced is never called again.
    void SetChangeObserver(std::function<void()> observer) { observer_.Set(std::move(observer)); }

  private:
    // The ring's slot for the next transfer, open or loss, its sequence, stamp and models set;
    // the entry it held is taken into base_. With mutex_ held.
    Traffic& NextSlot(std::int64_t nowMs);
    // Forgets both chips and keeps a mark of `opened` or a loss in the ring.
    void StartOver(std::int64_t nowMs, bool opened);

    const board::BoardWiring wiring_;
    mutable std::mutex mutex_;
    std::int64_t startMs_;
    ExpectedPorts live_;
    ExpectedPorts base_;               // as it was before the oldest transfer kept
    std::uint8_t forgottenSince_ = 0;  // ports forgotten by a model change since the last entry
    std::array<Traffic, TrafficCapacity> ring_{};
    std::uint64_t nextSequence_ = 1;
    std::atomic<std::uint64_t> changes_{0};
    platform::ObserverSlot observer_;
};

}  // namespace expected
