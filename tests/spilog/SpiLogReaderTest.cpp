/*
 * Reads SPI log text back into records and checks that the reader accepts the lines the log writes
 * and gives a reason for the others. Single lines go through ParseLine from a table: an accepted
 * line is formatted again and compared with the expected text, a refused one must give a reason
 * with the expected words. A whole stream then goes through Read, which carries on after a bad
 * line and keeps entries and troubles apart. The number of the line in the file serves as the
 * record's sequence.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

#include "spilog/SpiLogLine.h"
#include "spilog/SpiLogReader.h"

namespace {

// An empty why marks a line that must be accepted, and then again is compared; otherwise again is
// unused and left empty.
struct ReadCase {
    const char* name;
    const char* line;
    // For a line of the log: how it is written again (a lost line: its count); else empty.
    const char* again;
    const char* why;  // a part of the reason for a line that is not one
};

// GoogleTest finds this function by the argument's type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class SpiLogReaderLineTest : public ::testing::TestWithParam<ReadCase> {};

// A line read back is the line written, or is turned down with the reason.
TEST_P(SpiLogReaderLineTest, ReadsWhatTheLogWritesAndTurnsDownAnythingElse) {
    SpiLogReader::Entry entry;
    std::string why;
    const bool read = SpiLogReader::ParseLine(GetParam().line, entry, why);
    if (*GetParam().why == 0) {
        ASSERT_TRUE(read) << why;
        // A lost line is no transfer record, so its text is put together here from the time and
        // the count: "900 lost=12" gives ms 900 and lost 12. A count above zero is what tells the
        // two kinds apart, which is why "lost=0" must be refused.
        const std::string again =
            entry.lost > 0 ? std::to_string(entry.record.ms) + " lost=" + std::to_string(entry.lost)
                           : SpiLogLine::Format(entry.record);
        EXPECT_EQ(again, GetParam().again);
    } else {
        EXPECT_FALSE(read);
        EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
    }
}

INSTANTIATE_TEST_SUITE_P(
    SpiLog, SpiLogReaderLineTest,
    ::testing::Values(
        ReadCase{"Transfer", "1234 cs=1 tx=1b 27 rx=ff ff", "1234 cs=1 tx=1b 27 rx=ff ff", ""},
        ReadCase{"LongTransfer", "0 cs=2 tx=ff ff ff ff rx=ff ff 0a df",
                 "0 cs=2 tx=ff ff ff ff rx=ff ff 0a df", ""},
        ReadCase{"Failed", "77 cs=1 tx=1d 00 rx= result=-4", "77 cs=1 tx=1d 00 rx= result=-4", ""},
        ReadCase{"Open", "5678 open", "5678 open", ""},
        ReadCase{"LostConnection", "5679 lost-connection", "5679 lost-connection", ""},
        ReadCase{"WordsAfterLostConnection", "12 lost-connection now", "",
                 "after \"lost-connection\""},
        ReadCase{"LostConnectionMisspelt", "12 lost-connections", "", "neither"},
        ReadCase{"LostConnectionWithACount", "12 lost-connection=3", "", "neither"},
        ReadCase{"Lost", "900 lost=12", "900 lost=12", ""},
        ReadCase{"NoMilliseconds", "cs=1 tx=1b 27 rx=ff ff", "", "milliseconds"},
        ReadCase{"NegativeTime", "-5 open", "", "milliseconds"},
        ReadCase{"Nothing", "12", "", "nothing after"},
        ReadCase{"UnknownWord", "12 close", "", "neither"},
        ReadCase{"NotHex", "12 cs=1 tx=1b zz rx=", "", "\"zz\" is not a byte"},
        ReadCase{"ThreeDigits", "12 cs=1 tx=1b 270 rx=", "", "not a byte"},
        ReadCase{"NoReceived", "12 cs=1 tx=1b 27", "", "no received"},
        ReadCase{"ReceivedFirst", "12 cs=1 rx=ff tx=1b", "", "no bytes sent"},
        ReadCase{"ResultZero", "12 cs=1 tx=1b 27 rx= result=0", "", "result"},
        ReadCase{"WordsAfterOpen", "12 open now", "", "after \"open\""},
        ReadCase{"LostNone", "12 lost=0", "", "lost"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SpiLogReaderTest, ReadsEveryLineAndNamesEachBadOneByFileAndLine) {
    // Seven lines give five entries and one trouble. The empty third line is skipped without
    // complaint, the fourth lacks its received bytes, and the fifth and sixth end in a carriage
    // return that must not become part of the last word.
    std::istringstream in(
        "10 open\n"
        "12 cs=1 tx=1b 27 rx=ff ff\n"
        "\n"
        "13 cs=1 tx=1b\n"
        "14 cs=2 tx=1b 13 rx=ff ff\r\n"
        "15 lost-connection\r\n"
        "16 open\n");
    const SpiLogReader::Result read = SpiLogReader::Read(in, "spi.log");
    ASSERT_EQ(read.entries.size(), 5u);
    EXPECT_TRUE(read.entries[0].record.opened);
    EXPECT_FALSE(read.entries[0].record.IsTransfer());
    EXPECT_EQ(read.entries[1].record.sequence, 2u);  // its line
    EXPECT_TRUE(read.entries[1].record.IsTransfer());
    EXPECT_EQ(read.entries[2].record.sequence, 5u);
    EXPECT_EQ(read.entries[2].record.chipSelect, 2u);
    EXPECT_TRUE(read.entries[3].record.lostConnection);
    EXPECT_FALSE(read.entries[3].record.opened);
    EXPECT_FALSE(read.entries[3].record.IsTransfer());
    EXPECT_EQ(read.entries[3].record.ms, 15);
    // The line before was a loss; its flag must not carry over into the next entry.
    EXPECT_FALSE(read.entries[4].record.lostConnection);
    ASSERT_EQ(read.troubles.size(), 1u);
    // The line number in the message counts from 1 and includes the empty line, so that an editor
    // leads to the right place.
    EXPECT_EQ(read.troubles[0], "spi.log:4: no received bytes (rx=)");
}

}  // namespace
