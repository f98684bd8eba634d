/*
 * Each reported transfer, open or loss advances the live state under one mutex and is then written
 * into a ring of recent entries. When the ring is full, the entry about to be overwritten is first
 * replayed into the base state, so base plus the kept entries leads to the live state again.
 * StateAt relies on this: it copies both under the lock and replays the copy outside it. The
 * observer is notified after the mutex is released, so it may call back for a snapshot.
 */
#include "expected/ExpectedDisplay.h"

#include <algorithm>
#include <utility>

#include "platform/Clock.h"

namespace expected {

// The live and base states start out equal, as replaying the ring onto the base must lead to the
// live state.
ExpectedDisplay::ExpectedDisplay(const board::BoardWiring& wiring)
    : wiring_(wiring), startMs_(platform::CurrentClock().NowMs()), live_(wiring), base_(wiring) {}

void ExpectedDisplay::TransferDone(std::uint32_t chipSelect, const std::uint8_t* tx,
                                   std::size_t txCount, const std::uint8_t* rx, std::size_t rxCount,
                                   std::int32_t result) {
    TransferDone(platform::CurrentClock().NowMs(), chipSelect, tx, txCount, rx, rxCount, result);
}

void ExpectedDisplay::TransferDone(std::int64_t nowMs, std::uint32_t chipSelect,
                                   const std::uint8_t* tx, std::size_t txCount,
                                   const std::uint8_t* rx, std::size_t rxCount,
                                   std::int32_t result) {
    // With a null pointer the count becomes zero, so the copies below read nothing from it.
    if (tx == nullptr) {
        txCount = 0;
    }
    if (rx == nullptr) {
        rxCount = 0;
    }
    {
        std::lock_guard<std::mutex> hold(mutex_);
        live_.Transfer(chipSelect, tx, txCount, rx, rxCount, result);
        Traffic& slot = NextSlot(nowMs);
        slot.opened = false;
        slot.lostConnection = false;
        slot.chipSelect = chipSelect;
        slot.result = result;
        slot.txCount = static_cast<std::uint32_t>(std::min(txCount, KeptBytes));
        slot.rxCount = static_cast<std::uint32_t>(std::min(rxCount, KeptBytes));
        std::copy_n(tx, slot.txCount, slot.tx.begin());
        std::copy_n(rx, slot.rxCount, slot.rx.begin());
        changes_.fetch_add(1);
    }
    observer_.Notify();
}

void ExpectedDisplay::BridgeOpened() {
    BridgeOpened(platform::CurrentClock().NowMs());
}

void ExpectedDisplay::BridgeOpened(std::int64_t nowMs) {
    StartOver(nowMs, true);
}

// The chips may have been powered off or written by another program meanwhile: as at an
// open, nothing of them is known any more.
void ExpectedDisplay::ConnectionLost(std::int64_t nowMs) {
    StartOver(nowMs, false);
}

void ExpectedDisplay::StartOver(std::int64_t nowMs, bool opened) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        live_.Forget();
        Traffic& slot = NextSlot(nowMs);
        slot.opened = opened;
        slot.lostConnection = !opened;
        slot.chipSelect = 0;
        slot.result = 0;
        // The byte arrays keep what the slot held before; the zero counts mark those bytes as not
        // part of this entry.
        slot.txCount = 0;
        slot.rxCount = 0;
        changes_.fetch_add(1);
    }
    observer_.Notify();
}

// Slots are reused, so the caller must set the flags, chip select, result, counts and bytes itself
// before it releases the mutex.
ExpectedDisplay::Traffic& ExpectedDisplay::NextSlot(std::int64_t nowMs) {
    Traffic& slot = ring_[nextSequence_ % TrafficCapacity];
    // Sequence 0 marks a slot not yet filled. Sequence 513 lands on slot 1 and pushes out sequence
    // 1, which has to reach the base before it is overwritten.
    if (slot.sequence != 0) {
        Replay(base_, slot);  // it drops out of the ring: the base moves past it
    }
    slot.sequence = nextSequence_++;
    slot.ms = nowMs - startMs_;
    slot.models = {static_cast<std::uint8_t>(live_.Chip(1).Model()),
                   static_cast<std::uint8_t>(live_.Chip(2).Model())};
    // Forgetting since the entry before is handed to this one and then cleared, so a replay
    // applies it once.
    slot.forgotten = forgottenSince_;
    slot.lost = 0;
    forgottenSince_ = 0;
    return slot;
}

void ExpectedDisplay::StampFrom(std::int64_t startMs) {
    std::lock_guard<std::mutex> hold(mutex_);
    startMs_ = startMs;
}

void ExpectedDisplay::SetModel(int port, int model) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        ExpectedChip& chip = live_.Chip(port);
        const bool hadChipSelect = chip.HasChipSelect();
        chip.SetModel(model);
        if (chip.HasChipSelect() != hadChipSelect) {
            // The model number alone would not tell a replay: a change to the other kind and back
            // between two entries leaves the same number, yet the chip was forgotten.
            forgottenSince_ |= static_cast<std::uint8_t>(port == 2 ? 2 : 1);  // SetModel forgot
        }
        changes_.fetch_add(1);
    }
    observer_.Notify();
}

ExpectedSnapshot ExpectedDisplay::Snapshot(int port, std::int64_t nowUs) const {
    std::lock_guard<std::mutex> hold(mutex_);
    return live_.Chip(port).Snapshot(nowUs);
}

bool ExpectedDisplay::StateAt(std::uint64_t sequence, std::size_t commands,
                              ExpectedPorts& out) const {
    std::vector<Traffic> kept;
    kept.reserve(TrafficCapacity);  // the heap work before the lock the bus thread takes
    {
        std::lock_guard<std::mutex> hold(mutex_);
        const std::uint64_t newest = nextSequence_ - 1;
        // With newest at 513 the oldest kept is 2; up to 512 it is still 1.
        const std::uint64_t oldestKept =
            newest >= TrafficCapacity ? newest - TrafficCapacity + 1 : 1;
        if (sequence < oldestKept || sequence > newest) {
            return false;
        }
        out = base_;
        for (std::uint64_t s = oldestKept; s <= sequence; ++s) {
            kept.push_back(ring_[s % TrafficCapacity]);
        }
    }
    // Entries before the wanted one are replayed whole; only the last is cut off at `commands`.
    // The range check above ensures there is at least one.
    for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
        Replay(out, kept[i]);
    }
    Replay(out, kept.back(), commands);
    return true;
}

void ExpectedDisplay::Replay(ExpectedPorts& ports, const Traffic& traffic, std::size_t commands) {
    for (int port = 1; port <= 2; ++port) {
        ExpectedChip& chip = ports.Chip(port);
        const int model = traffic.models[port == 2 ? 1 : 0];
        // Model and forgetting come before the commands because the changes they record happened
        // before this entry.
        if (chip.Model() != model) {
            chip.SetModel(model);
        }
        if ((traffic.forgotten & (port == 2 ? 2 : 1)) != 0) {
            chip.Forget();
        }
    }
    if (traffic.opened || traffic.lostConnection || traffic.lost > 0) {
        ports.Forget();
        return;
    }
    ports.Transfer(traffic.chipSelect, traffic.tx.data(), traffic.txCount, traffic.rx.data(),
                   traffic.rxCount, traffic.result, commands);
}

std::uint64_t ExpectedDisplay::TrafficAfter(std::uint64_t sequence,
                                            std::vector<Traffic>& out) const {
    out.clear();
    std::lock_guard<std::mutex> hold(mutex_);
    const std::uint64_t newest = nextSequence_ - 1;
    const std::uint64_t oldestKept = newest >= TrafficCapacity ? newest - TrafficCapacity + 1 : 1;
    // With newest at 600 the oldest kept is 89: a viewer that has seen 50 gets 89 to 600 and is
    // told that 38 are gone (51 to 88).
    const std::uint64_t first = std::max(sequence + 1, oldestKept);
    for (std::uint64_t s = first; s <= newest; ++s) {
        out.push_back(ring_[s % TrafficCapacity]);
    }
    return first - (sequence + 1);
}

}  // namespace expected
