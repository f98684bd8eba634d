/*
 * Turns a recorded SPI log into numbered transfers and rebuilds the chips' state at any one of
 * them. Read parses the stream, converts each entry and builds a replay only if nothing went
 * wrong. The constructor then runs through the transfers once, saving a copy of both ports at
 * regular intervals, and StateAt starts from the nearest earlier copy instead of from the
 * beginning. FeedTo takes the other way, sending the entries through a display's own event calls.
 */
#include "expected/SpiLogReplay.h"

#include <algorithm>
#include <utility>

#include "spilog/SpiLogReader.h"

namespace expected {
namespace {

using Traffic = ExpectedDisplay::Traffic;

// False, with why, for a transfer longer than the display keeps: the program sends no more,
// and a replay cut short would show a wrong picture.
bool ToTraffic(const SpiLogReader::Entry& entry, const std::array<int, 2>& models, Traffic& t,
               std::string& why) {
    const SpiLogRecord& record = entry.record;
    if (record.tx.size() > ExpectedDisplay::KeptBytes ||
        record.rx.size() > ExpectedDisplay::KeptBytes) {
        why = "a transfer of " + std::to_string(std::max(record.tx.size(), record.rx.size())) +
              " bytes: the program sends at most " + std::to_string(ExpectedDisplay::KeptBytes);
        return false;
    }
    t.ms = record.ms;
    t.opened = record.opened;
    t.lostConnection = record.lostConnection;
    t.lost = entry.lost;
    t.chipSelect = record.chipSelect;
    t.result = record.result;
    t.txCount = static_cast<std::uint32_t>(record.tx.size());
    t.rxCount = static_cast<std::uint32_t>(record.rx.size());
    // The size check above bounds both copies; txCount and rxCount tell how many bytes of the
    // arrays belong to the transfer.
    std::copy(record.tx.begin(), record.tx.end(), t.tx.begin());
    std::copy(record.rx.begin(), record.rx.end(), t.rx.begin());
    t.models = {static_cast<std::uint8_t>(models[0]), static_cast<std::uint8_t>(models[1])};
    return true;
}

}  // namespace

SpiLogReplay::Loaded SpiLogReplay::Read(std::istream& in, const std::string& name,
                                        std::array<int, 2> models,
                                        const board::BoardWiring& wiring) {
    SpiLogReader::Result read = SpiLogReader::Read(in, name);
    Loaded loaded;
    loaded.troubles = std::move(read.troubles);
    std::vector<Traffic> traffic;
    traffic.reserve(read.entries.size());
    for (const SpiLogReader::Entry& entry : read.entries) {
        Traffic t;
        std::string why;
        if (!ToTraffic(entry, models, t, why)) {
            loaded.troubles.push_back(name + ":" + std::to_string(entry.record.sequence) + ": " +
                                      why);
            // Goes on to the next entry, so that one reading lists the troubles of the whole file.
            continue;
        }
        traffic.push_back(t);
    }
    // A single trouble, from the reader or from the conversion, withholds the replay: with one
    // transfer missing, the states after it could be wrong.
    if (loaded.troubles.empty()) {
        loaded.replay = std::make_unique<SpiLogReplay>(std::move(traffic), models, wiring);
    }
    return loaded;
}

SpiLogReplay::SpiLogReplay(std::vector<Traffic> traffic, std::array<int, 2> models,
                           const board::BoardWiring& wiring)
    : traffic_(std::move(traffic)), models_(models) {
    ExpectedPorts ports(wiring);
    for (int port = 1; port <= 2; ++port) {
        ports.Chip(port).SetModel(models_[port == 2 ? 1 : 0]);
    }
    ports.Forget();
    // Checkpoint 0 is the state before any transfer, so StateAt has a starting point even for
    // sequence 1.
    checkpoints_.push_back(ports);
    for (std::size_t i = 0; i < traffic_.size(); ++i) {
        traffic_[i].sequence = i + 1;
        ExpectedDisplay::Replay(ports, traffic_[i]);
        // 600 transfers give three checkpoints: after 0, 256 and 512 of them.
        if ((i + 1) % CheckpointEvery == 0) {
            checkpoints_.push_back(ports);
        }
    }
}

void SpiLogReplay::FeedTo(ExpectedDisplay& display) const {
    display.SetModel(1, models_[0]);
    display.SetModel(2, models_[1]);
    display.StampFrom(0);  // each entry at the file's own milliseconds
    for (const Traffic& t : traffic_) {
        if (t.opened || t.lost > 0) {
            display.BridgeOpened(t.ms);  // a gap: the chips may have been sent anything
        } else if (t.lostConnection) {
            display.ConnectionLost(t.ms);
        } else {
            display.TransferDone(t.ms, t.chipSelect, t.tx.data(), t.txCount, t.rx.data(), t.rxCount,
                                 t.result);
        }
    }
}

std::uint64_t SpiLogReplay::TrafficAfter(std::uint64_t sequence, std::vector<Traffic>& out) const {
    out.clear();
    // Index i holds sequence i + 1, so starting at index `sequence` gives the first one after it:
    // 3 starts at index 3, sequence 4. The minimum is taken in 64 bits, before narrowing, so a
    // number past the end yields an empty list.
    for (std::size_t i = static_cast<std::size_t>(std::min<std::uint64_t>(sequence, Count()));
         i < traffic_.size(); ++i) {
        out.push_back(traffic_[i]);
    }
    // The whole file stays in memory, so none are ever missing.
    return 0;
}

bool SpiLogReplay::StateAt(std::uint64_t sequence, std::size_t commands, ExpectedPorts& out) const {
    if (sequence < 1 || sequence > Count()) {
        return false;
    }
    // For sequence 600, 599 entries come before it: checkpoint 2 covers 512, the loop replays
    // indices 512 to 598, and index 599 is then replayed up to `commands`.
    const std::size_t before = static_cast<std::size_t>(sequence - 1);  // entries before it
    const std::size_t checkpoint = before / CheckpointEvery;
    out = checkpoints_[checkpoint];
    for (std::size_t i = checkpoint * CheckpointEvery; i < before; ++i) {
        ExpectedDisplay::Replay(out, traffic_[i]);
    }
    ExpectedDisplay::Replay(out, traffic_[before], commands);
    return true;
}

}  // namespace expected
