/*
 * Turns the chips' running counters into values shown and the least traffic they need. The
 * constructor records a baseline, then Look() adds each port's growth since its previous call. The
 * mutex lets Now() copy consistent figures meanwhile.
 */
#include "bench/ChipTally.h"

namespace bench {
namespace {

constexpr std::uint64_t PacketBytes = 60;

}  // namespace

ChipTally::ChipTally(virtualboard::VirtualBoard& board) : board_(board) {
    for (int port = 1; port <= 2; ++port) {
        const auto snapshot = board_.Snapshot(port);
        ports_[static_cast<std::size_t>(port - 1)] = {snapshot.changes, snapshot.pictures, 0};
    }
    board_.SetChangeObserver([this] { Look(); });
}

ChipTally::~ChipTally() {
    board_.SetChangeObserver(nullptr);
}

ChipTally::Figures ChipTally::Now() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return figures_;
}

// After every transaction (the board's observer, on the thread that made it).
void ChipTally::Look() {
    std::lock_guard<std::mutex> hold(mutex_);
    for (int port = 1; port <= 2; ++port) {
        const auto snapshot = board_.Snapshot(port);
        Port& p = ports_[static_cast<std::size_t>(port - 1)];
        p.commands += snapshot.changes - p.changes;
        p.changes = snapshot.changes;
        // Commands that changed no digits stay in p.commands and count towards the port's next
        // value.
        if (snapshot.pictures == p.pictures) {
            continue;
        }
        figures_.values += snapshot.pictures - p.pictures;
        p.pictures = snapshot.pictures;
        const std::uint64_t bytes = 2 * p.commands;
        p.commands = 0;
        const auto chipSelect = static_cast<std::uint32_t>(port);
        // The initial chip select 0 matches neither port, so the first value always costs a
        // settings write.
        if (chipSelect != lastChipSelect_ || bytes != lastLength_) {
            ++figures_.minimumSettingsWrites;
            ++figures_.minimumExchanges;
            lastChipSelect_ = chipSelect;
            lastLength_ = bytes;
        }
        // Bytes round up to whole packets: 3 commands (6 bytes) add 2, 31 commands (62 bytes) add
        // 3.
        figures_.minimumExchanges += 1 + (bytes + PacketBytes - 1) / PacketBytes;
    }
}

}  // namespace bench
