// The simulated wire in every SPI mode: read back by sampling the data lines on the edge the
// mode samples on, most significant bit first, the bytes are those sent and received; the
// chip select goes low the set delay before the first edge and high after the last.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "virtualboard/WireWave.h"

namespace {

using virtualboard::SpiSettings;
using virtualboard::TransferRecord;
using virtualboard::WireWave;

struct Change {
    std::int64_t ns;
    char id;
    bool level;
};

std::vector<Change> Changes(const std::string& vcd) {
    std::vector<Change> changes;
    std::istringstream lines(vcd);
    std::string line;
    std::int64_t ns = 0;
    while (std::getline(lines, line)) {
        if (line.size() > 1 && line[0] == '#') {
            ns = std::stoll(line.substr(1));
        } else if (line.size() == 2 && (line[0] == '0' || line[0] == '1')) {
            changes.push_back({ns, line[1], line[0] == '1'});
        }
    }
    return changes;
}

// A receiver of our own: levels follow the changes; a byte is sampled on each sampling edge.
struct Received {
    std::vector<std::uint8_t> out, in;
    std::int64_t selectedNs = -1, firstEdgeNs = -1, lastEdgeNs = -1, releasedNs = -1;
};

Received Receive(const std::vector<Change>& changes, int mode) {
    std::map<char, bool> level{{'!', (mode & 2) != 0}, {'"', false}, {'#', true}, {'$', true}};
    const bool idle = (mode & 2) != 0;
    const bool sampleOnLeading = (mode & 1) == 0;
    Received r;
    int bits = 0;
    std::uint8_t out = 0, in = 0;
    for (const Change& c : changes) {
        if (c.id == '$') {
            (c.level ? r.releasedNs : r.selectedNs) = c.ns;
        }
        const bool wasClock = level['!'];
        level[c.id] = c.level;
        if (c.id != '!' || wasClock == c.level || level['$']) {
            continue;
        }
        const bool leading = c.level != idle;
        r.firstEdgeNs = r.firstEdgeNs < 0 ? c.ns : r.firstEdgeNs;
        r.lastEdgeNs = c.ns;
        if (leading == sampleOnLeading) {
            out = static_cast<std::uint8_t>(out << 1 | (level['"'] ? 1 : 0));
            in = static_cast<std::uint8_t>(in << 1 | (level['#'] ? 1 : 0));
            if (++bits == 8) {
                r.out.push_back(out);
                r.in.push_back(in);
                bits = 0;
            }
        }
    }
    return r;
}

TEST(WireWave, EveryModeCarriesTheBytesMostSignificantBitFirstWithTheBridgesDelays) {
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        WireWave wave({});
        SpiSettings settings;
        settings.mode = static_cast<std::uint8_t>(mode);
        settings.bitRate = 64000;
        settings.csToDataDelay = 3;
        settings.dataToCsDelay = 2;
        settings.betweenBytesDelay = 1;
        TransferRecord record;
        record.chipSelects = 1;
        record.tx = {0x1b, 0x27, 0x81};
        record.rx = {0xfe, 0x7f, 0x00};
        std::string text;
        // Hand the mode's idle clock over first, as a transaction before would have.
        wave.Transaction({}, settings, 1'000, text);
        text.clear();
        wave.Transaction(record, settings, 1'000'000, text);
        const Received r = Receive(Changes(text), mode);
        EXPECT_EQ(r.out, record.tx);
        EXPECT_EQ(r.in, record.rx);
        // Modes 0 and 2 start half a bit before their first edge and end on their last; modes
        // 1 and 3 start on theirs and end half a bit after the last.
        const std::int64_t bitNs = 1'000'000'000 / 64000;
        const std::int64_t leadIn = (mode & 1) == 0 ? bitNs / 2 : 0;
        const std::int64_t leadOut = (mode & 1) == 0 ? 0 : bitNs / 2;
        EXPECT_NEAR(r.firstEdgeNs - r.selectedNs, 3 * WireWave::DelayUnitNs + leadIn, 2);
        EXPECT_NEAR(r.releasedNs - r.lastEdgeNs, 2 * WireWave::DelayUnitNs + leadOut, 2);
        const std::int64_t wholeNs = (3 + 2 + 2 * 1) * WireWave::DelayUnitNs + 24 * bitNs;
        EXPECT_NEAR(r.releasedNs - r.selectedNs, wholeNs, 4);
    }
}

// From the file's first levels on, in every mode: the clock is at the mode's idle level
// before the select of the first transaction goes low, never at the same moment, or a decoder
// would take that move for a sampling edge and shift every bit received after it.
TEST(WireWave, TheClockRestsAtTheModesLevelBeforeTheFirstSelectGoesLow) {
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        WireWave wave({});
        SpiSettings settings;
        settings.mode = static_cast<std::uint8_t>(mode);
        TransferRecord record;
        record.chipSelects = 1;
        record.tx = {0x00, 0x00};
        record.rx = {0xff, 0xdf};
        std::string text;
        wave.Transaction(record, settings, 5'000'000'000, text);
        const std::vector<Change> changes = Changes(wave.Header() + text);
        std::int64_t selectedNs = -1;
        for (const Change& c : changes) {
            if (c.id == '$' && !c.level) {
                selectedNs = c.ns;
                break;
            }
        }
        ASSERT_GT(selectedNs, 0);
        bool clock = false;
        for (const Change& c : changes) {
            if (c.id == '!' && c.ns <= selectedNs) {
                EXPECT_LT(c.ns, selectedNs) << "the clock moves as the select goes low";
                clock = c.level;
            }
        }
        EXPECT_EQ(clock, (mode & 2) != 0);
    }
}

TEST(WireWave, TransactionsFollowEachOtherAndTheFileBeginsJustBeforeTheFirst) {
    WireWave wave({});
    SpiSettings settings;
    TransferRecord record;
    record.chipSelects = 2;
    record.tx = {0xff, 0xff};
    std::string text;
    wave.Transaction(record, settings, 5'000'000'000, text);
    wave.Transaction(record, settings, 5'000'000'000, text);  // reported at the same moment
    const std::vector<Change> changes = Changes(text);
    std::vector<std::int64_t> selected, released;
    for (const Change& c : changes) {
        if (c.id == '%') {
            (c.level ? released : selected).push_back(c.ns);
        }
    }
    ASSERT_EQ(selected.size(), 2u);
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(selected[0], 1000);
    EXPECT_GT(selected[1], released[0]);
    EXPECT_NE(wave.Header().find("cs2_gp1"), std::string::npos);
}

}  // namespace
