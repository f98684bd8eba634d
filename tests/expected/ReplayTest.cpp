// The state at any transfer rebuilt: from the live display's ring (with the state before its
// oldest transfer) and from an SPI log file read back, each checked against the display fed
// the same traffic live.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "expected/ExpectedDisplay.h"
#include "expected/SpiLogReplay.h"
#include "spilog/SpiLogLine.h"

using expected::ExpectedDisplay;
using expected::ExpectedPorts;
using expected::ExpectedSnapshot;
using expected::SpiLogReplay;

namespace {

constexpr std::size_t Ring = ExpectedDisplay::TrafficCapacity;
constexpr std::size_t All = ExpectedPorts::AllCommands;

bool Same(const ExpectedSnapshot& a, const ExpectedSnapshot& b) {
    return a.chip.model == b.chip.model && a.chip.digitCount == b.chip.digitCount &&
           a.chip.shown == b.chip.shown && a.chip.blinking == b.chip.blinking &&
           a.chip.registers == b.chip.registers && a.unknownSegments == b.unknownSegments &&
           a.assumedSegments == b.assumedSegments && a.unknownShown == b.unknownShown &&
           a.assumedShown == b.assumedShown && a.known == b.known && a.assumed == b.assumed &&
           a.keyWordKnown == b.keyWordKnown && a.keyWord == b.keyWord &&
           a.blinkAssumed == b.blinkAssumed && a.mappingAssumed == b.mappingAssumed &&
           a.decodeAssumed == b.decodeAssumed && a.undefinedCommand == b.undefinedCommand;
}

using Pair = std::pair<ExpectedSnapshot, ExpectedSnapshot>;

Pair Live(const ExpectedDisplay& display) {
    return {display.Snapshot(1, 0), display.Snapshot(2, 0)};
}

Pair Of(const ExpectedPorts& ports) {
    return {ports.Chip(1).Snapshot(0), ports.Chip(2).Snapshot(0)};
}

// Commands of every kind the chip tables speak of, and some they do not.
struct TrafficMaker {
    std::mt19937 random{20240611};

    std::uint8_t Address() {
        static constexpr std::uint8_t Addresses[] = {0x00, 0x01, 0x03, 0x05, 0x08, 0x0f,
                                                     0x10, 0x13, 0x18, 0x1a, 0x1b, 0x1c,
                                                     0x1d, 0x1e, 0x20, 0x25, 0xff, 0xff};
        return Addresses[random() % std::size(Addresses)];
    }
    SpiLogRecord Transfer(std::int64_t ms) {
        SpiLogRecord record;
        record.ms = ms;
        record.chipSelect = static_cast<std::uint32_t>(random() % 4);  // none, one or both
        const std::size_t commands = 1 + random() % 4;
        for (std::size_t c = 0; c < commands; ++c) {
            const std::uint8_t address = Address();
            record.tx.push_back(address);
            record.tx.push_back(
                address == 0xff && random() % 2 == 0 ? 0xff : static_cast<std::uint8_t>(random()));
        }
        if (random() % 10 == 0) {
            record.result = -4;  // failed: nothing received
        } else {
            for (std::size_t b = 0; b < record.tx.size(); ++b) {
                record.rx.push_back(static_cast<std::uint8_t>(random() % 3 == 0 ? random() : 0xff));
            }
        }
        return record;
    }
};

void Feed(ExpectedDisplay& display, const SpiLogRecord& record) {
    display.TransferDone(record.chipSelect, record.tx.data(), record.tx.size(), record.rx.data(),
                         record.rx.size(), record.result);
}

// Far more than the ring holds, the models changed between transfers (a change of chip-select
// kind forgets the port, also when changed back before the next transfer): every kept
// transfer's state rebuilt is the state the display had right after it, while the ring goes
// round and at the end; older ones and ones to come are refused.
TEST(ExpectedReplay, TheRingRebuildsTheStateAtEveryTransferItKeeps) {
    ExpectedDisplay display;
    TrafficMaker make;
    std::map<std::uint64_t, Pair> after;  // by sequence
    std::uint64_t sequence = 0;
    const auto checkKept = [&] {
        ExpectedPorts ports;
        const std::uint64_t oldest = sequence >= Ring ? sequence - Ring + 1 : 1;
        for (std::uint64_t s : {oldest, (oldest + sequence) / 2, sequence}) {
            ASSERT_TRUE(display.StateAt(s, All, ports)) << s;
            const Pair rebuilt = Of(ports);
            EXPECT_TRUE(Same(rebuilt.first, after[s].first)) << "port 1 at " << s;
            EXPECT_TRUE(Same(rebuilt.second, after[s].second)) << "port 2 at " << s;
        }
        if (oldest > 1) {
            EXPECT_FALSE(display.StateAt(oldest - 1, All, ports));
        }
        EXPECT_FALSE(display.StateAt(sequence + 1, All, ports));
    };
    for (int step = 0; step < static_cast<int>(3 * Ring + 77); ++step) {
        const unsigned roll = make.random() % 40;
        if (roll == 0) {
            display.BridgeOpened();
        } else if (roll == 1) {
            const int port = 1 + static_cast<int>(make.random() % 2);
            display.SetModel(port, 1);  // no chip select
            display.SetModel(port, 2);  // and back, before the next transfer
            continue;
        } else if (roll < 4) {
            display.SetModel(1 + static_cast<int>(make.random() % 2),
                             static_cast<int>(make.random() % 5));
            continue;
        } else {
            Feed(display, make.Transfer(step));
        }
        after[++sequence] = Live(display);
        if (sequence % 97 == 0) {
            checkKept();
        }
    }
    checkKept();
    ExpectedPorts ports;
    for (std::uint64_t s = sequence - Ring + 1; s <= sequence; ++s) {
        ASSERT_TRUE(display.StateAt(s, All, ports));
        const Pair rebuilt = Of(ports);
        ASSERT_TRUE(Same(rebuilt.first, after[s].first) && Same(rebuilt.second, after[s].second))
            << s;
    }
}

// A file three times as long as the ring, with opens, losses, failures and a gap: each of its
// entries replayed is the state the display had after the same entry fed live, whatever the
// models given.
TEST(ExpectedReplay, AFileLongerThanTheRingReplaysAsTheSameTrafficFedLive) {
    for (const std::array<int, 2> models : {std::array<int, 2>{2, 1}, std::array<int, 2>{0, 4}}) {
        TrafficMaker make;
        ExpectedDisplay display;
        display.SetModel(1, models[0]);
        display.SetModel(2, models[1]);
        std::ostringstream file;
        std::vector<Pair> live;
        for (int entry = 0; entry < static_cast<int>(3 * Ring + 41); ++entry) {
            if (entry % 300 == 0) {
                file << entry << " open\n";
                display.BridgeOpened();
            } else if (entry % 300 == 150) {
                file << entry << " lost-connection\n";
                display.ConnectionLost(entry);
            } else if (entry == 1000) {
                file << entry << " lost=7\n";
                display.BridgeOpened();  // commands missing: the chips may have had anything
            } else {
                const SpiLogRecord record = make.Transfer(entry);
                file << SpiLogLine::Format(record) << '\n';
                Feed(display, record);
            }
            live.push_back(Live(display));
        }
        std::istringstream in(file.str());
        const SpiLogReplay::Loaded loaded = SpiLogReplay::Read(in, "board.log", models);
        ASSERT_TRUE(loaded.troubles.empty()) << loaded.troubles.front();
        ASSERT_EQ(loaded.replay->Count(), live.size());
        ExpectedPorts ports;
        for (std::size_t i = 0; i < live.size(); ++i) {
            ASSERT_TRUE(loaded.replay->StateAt(i + 1, All, ports));
            const Pair replayed = Of(ports);
            ASSERT_TRUE(Same(replayed.first, live[i].first)) << "port 1 after entry " << i + 1;
            ASSERT_TRUE(Same(replayed.second, live[i].second)) << "port 2 after entry " << i + 1;
        }
        EXPECT_FALSE(loaded.replay->StateAt(0, All, ports));
        EXPECT_FALSE(loaded.replay->StateAt(live.size() + 1, All, ports));
        ExpectedDisplay fed;
        loaded.replay->FeedTo(fed);
        EXPECT_TRUE(Same(fed.Snapshot(1, 0), live.back().first));
        EXPECT_TRUE(Same(fed.Snapshot(2, 0), live.back().second));
        std::vector<ExpectedDisplay::Traffic> fedKept;
        fed.TrafficAfter(0, fedKept);
        ASSERT_EQ(fedKept.size(), Ring);
        for (const ExpectedDisplay::Traffic& t : fedKept) {  // each at the file's milliseconds
            ASSERT_EQ(t.ms, static_cast<std::int64_t>(live.size() - Ring) +
                                static_cast<std::int64_t>(&t - fedKept.data()));
        }
        std::vector<ExpectedDisplay::Traffic> all;
        EXPECT_EQ(loaded.replay->TrafficAfter(0, all), 0u);  // none left out
        EXPECT_EQ(all.size(), live.size());
        EXPECT_EQ(all[1000].lost, 7u);
        EXPECT_TRUE(all[150].lostConnection);
        // The display's own ring rebuilds the same for what it still keeps, losses included.
        for (std::size_t i = live.size() - Ring; i < live.size(); ++i) {
            ASSERT_TRUE(display.StateAt(i + 1, All, ports));
            ASSERT_TRUE(Same(Of(ports).first, live[i].first)) << "ring, after entry " << i + 1;
        }
    }
}

// Within a transfer: after its first k commands, as a transfer of those alone would leave
// the chips; the key word only with the whole transfer.
TEST(ExpectedReplay, TheStateWithinATransferIsThatOfItsFirstCommands) {
    const std::vector<std::uint8_t> tx = {0x1b, 0x23, 0x1d, 0x00, 0x02, 0x30, 0xff, 0xff};
    const std::vector<std::uint8_t> rx = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7e, 0xff};
    ExpectedDisplay whole;
    whole.SetModel(1, 2);
    whole.TransferDone(1, tx.data(), tx.size(), rx.data(), rx.size(), 0);
    for (std::size_t k :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4}}) {
        ExpectedDisplay part;
        part.SetModel(1, 2);
        part.TransferDone(1, tx.data(), 2 * k, nullptr, 0, 0);
        ExpectedPorts ports;
        ASSERT_TRUE(whole.StateAt(1, k, ports));
        EXPECT_TRUE(Same(ports.Chip(1).Snapshot(0), part.Snapshot(1, 0))) << k << " commands";
    }
    ExpectedPorts ports;
    ASSERT_TRUE(whole.StateAt(1, All, ports));
    EXPECT_TRUE(ports.Chip(1).Snapshot(0).keyWordKnown);
    EXPECT_TRUE(Same(ports.Chip(1).Snapshot(0), whole.Snapshot(1, 0)));
}

struct BadFileCase {
    const char* name;
    const char* text;
    const char* trouble;  // the first one
};

void PrintTo(const BadFileCase& c, std::ostream* out) {
    *out << c.name;
}

class ExpectedReplayBadFile : public ::testing::TestWithParam<BadFileCase> {};

// Anything that would replay wrongly is named by its line, and nothing is replayed.
TEST_P(ExpectedReplayBadFile, NamesTheLineAndReplaysNothing) {
    std::istringstream in(GetParam().text);
    const SpiLogReplay::Loaded loaded = SpiLogReplay::Read(in, "f.log", {2, 2});
    EXPECT_EQ(loaded.replay, nullptr);
    ASSERT_FALSE(loaded.troubles.empty());
    EXPECT_EQ(loaded.troubles.front(), GetParam().trouble);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ExpectedReplayBadFile,
    ::testing::Values(
        BadFileCase{"NotALogLine", "0 open\n1 cs=1 tx=00 00 rx=ff ff\nhello\n",
                    "f.log:3: no milliseconds at the start"},
        BadFileCase{"LongerThanTheProgramSends",
                    "0 open\n\n5 cs=1 tx=00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                    "rx=ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff\n",
                    "f.log:3: a transfer of 18 bytes: the program sends at most 16"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
