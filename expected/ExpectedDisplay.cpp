#include "expected/ExpectedDisplay.h"

#include <algorithm>
#include <utility>

#include "chip/ChipTables.h"
#include "platform/Clock.h"

namespace expected {

ExpectedDisplay::ExpectedDisplay(const board::BoardWiring& wiring)
    : wiring_(wiring), startMs_(platform::CurrentClock().NowMs()) {
    chip1_.Forget();
    chip2_.Forget();
}

bool ExpectedDisplay::Reaches(const ExpectedChip& chip, int port, std::uint32_t chipSelect) const {
    return wiring_.Reaches(port, chip.HasChipSelect(), chipSelect);
}

void ExpectedDisplay::TransferDone(std::uint32_t chipSelect, const std::uint8_t* tx,
                                   std::size_t txCount, const std::uint8_t* rx, std::size_t rxCount,
                                   std::int32_t result) {
    TransferDone(platform::CurrentClock().NowMs(), chipSelect, tx, txCount, rx, rxCount, result);
}

void ExpectedDisplay::TransferDone(std::int64_t nowMs, std::uint32_t chipSelect,
                                   const std::uint8_t* tx, std::size_t txCount,
                                   const std::uint8_t* rx, std::size_t rxCount,
                                   std::int32_t result) {
    if (tx == nullptr) {
        txCount = 0;
    }
    if (rx == nullptr) {
        rxCount = 0;
    }
    {
        std::lock_guard<std::mutex> hold(mutex_);
        for (int port = 1; port <= 2; ++port) {
            ExpectedChip& chip = Chip(port);
            if (!Reaches(chip, port, chipSelect)) {
                continue;
            }
            for (std::size_t at = 0; at + 1 < txCount; at += 2) {
                if (result == 0) {
                    chip.Execute(tx[at], tx[at + 1]);
                } else {
                    chip.Lose(tx[at], tx[at + 1]);
                }
            }
            const bool ownSelect = (chipSelect & wiring_.ChipSelectOf(port)) != 0;
            if (result == 0 && ownSelect && rxCount >= 2) {
                chip.KeyWordRead(chip::ReplyWord(rx[rxCount - 2], rx[rxCount - 1]));
            }
        }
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
        chip1_.Forget();
        chip2_.Forget();
        Traffic& slot = NextSlot(nowMs);
        slot.opened = opened;
        slot.lostConnection = !opened;
        slot.chipSelect = 0;
        slot.result = 0;
        slot.txCount = 0;
        slot.rxCount = 0;
        changes_.fetch_add(1);
    }
    observer_.Notify();
}

ExpectedDisplay::Traffic& ExpectedDisplay::NextSlot(std::int64_t nowMs) {
    Traffic& slot = ring_[nextSequence_ % TrafficCapacity];
    slot.sequence = nextSequence_++;
    slot.ms = nowMs - startMs_;
    return slot;
}

void ExpectedDisplay::StampFrom(std::int64_t startMs) {
    std::lock_guard<std::mutex> hold(mutex_);
    startMs_ = startMs;
}

void ExpectedDisplay::SetModel(int port, int model) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        Chip(port).SetModel(model);
        changes_.fetch_add(1);
    }
    observer_.Notify();
}

ExpectedSnapshot ExpectedDisplay::Snapshot(int port, std::int64_t nowUs) const {
    std::lock_guard<std::mutex> hold(mutex_);
    return (port == 2 ? chip2_ : chip1_).Snapshot(nowUs);
}

std::uint64_t ExpectedDisplay::TrafficAfter(std::uint64_t sequence,
                                            std::vector<Traffic>& out) const {
    out.clear();
    std::lock_guard<std::mutex> hold(mutex_);
    const std::uint64_t newest = nextSequence_ - 1;
    const std::uint64_t oldestKept = newest >= TrafficCapacity ? newest - TrafficCapacity + 1 : 1;
    const std::uint64_t first = std::max(sequence + 1, oldestKept);
    for (std::uint64_t s = first; s <= newest; ++s) {
        out.push_back(ring_[s % TrafficCapacity]);
    }
    return first - (sequence + 1);
}

}  // namespace expected
