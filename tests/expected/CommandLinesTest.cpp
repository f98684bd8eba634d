#include <gtest/gtest.h>

#include <QStringList>
#include <cstdint>
#include <vector>

#include "chip/ChipTables.h"
#include "expected/CommandDecoder.h"
#include "expected/CommandLines.h"

using expected::CommandDecoder;
using expected::CommandLines;

namespace {

struct Transfer {
    std::uint32_t chipSelect;
    std::vector<std::uint8_t> tx;
    std::vector<std::uint8_t> rx;
    std::int32_t result;
};

// Transfers whose lines must not be taken from another's: the same command on another chip
// select, a read or a write whose reply differs, a write with no reply received, a failed
// transfer, a lone last byte.
const std::vector<Transfer> Transfers = {
    {1, {0x00, 0xc0, 0x1b, 0x27}, {0xff, 0xff, 0xff, 0xff}, 0},
    {2, {0x00, 0xc0, 0x1b, 0x27}, {0xff, 0xff, 0xff, 0xff}, 0},
    {1, {0x00, 0xc0}, {}, -3},
    {1, {0x00, 0xf9}, {0xff, 0xff}, 0},
    {1, {chip::ReadCommand, 0xff}, {0x12, 0x34}, 0},
    {1, {chip::ReadCommand, 0xff}, {0x56, 0x78}, 0},
    {1, {0x1b, 0x27, 0x05}, {0xff, 0xff, 0xff}, 0},
    {1, {0x40, 0x01}, {0xff, 0xff}, 0},
    {1, {0x00, 0xf9}, {0xfe, 0xff}, 0},
    {1, {0x00, 0xf9}, {0xff, 0x7f}, 0},
    {1, {0x00, 0xf9, 0x1b, 0x27}, {0xff, 0xff}, 0},
};

// Twice through the table: the second time every line that can be is taken from those kept,
// and each is still the decoder's own.
TEST(CommandLines, GiveTheDecodersLinesWhetherMadeOrKept) {
    CommandLines lines;
    for (int round = 0; round < 2; ++round) {
        for (const Transfer& t : Transfers) {
            EXPECT_EQ(lines.DescribeTransfer(t.chipSelect, t.tx.data(), t.tx.size(), t.rx.data(),
                                             t.rx.size(), t.result),
                      CommandDecoder::DescribeTransfer(t.chipSelect, t.tx.data(), t.tx.size(),
                                                       t.rx.data(), t.rx.size(), t.result))
                << "round " << round << ", cs " << t.chipSelect;
            EXPECT_EQ(lines.DescribeCommands(t.tx.data(), t.tx.size(), t.rx.data(), t.rx.size(),
                                             t.result),
                      CommandDecoder::DescribeCommands(t.tx.data(), t.tx.size(), t.rx.data(),
                                                       t.rx.size(), t.result))
                << "round " << round << ", cs " << t.chipSelect;
        }
    }
    EXPECT_GT(lines.Reused(), 0);
}

TEST(CommandLines, KeepNoMoreThanTheirBound) {
    CommandLines lines;
    std::uint8_t tx[2] = {};
    for (std::size_t n = 0; n <= CommandLines::MaxKept + 10; ++n) {
        tx[0] = static_cast<std::uint8_t>(n & 0x0f);
        tx[1] = static_cast<std::uint8_t>(n >> 4);
        lines.DescribeTransfer(static_cast<std::uint32_t>(n >> 12), tx, 2, nullptr, 0, 0);
    }
    // The first command, pushed out with the others when the bound was reached, is made
    // again, and still right.
    tx[0] = 0;
    tx[1] = 0;
    const long reused = lines.Reused();
    EXPECT_EQ(lines.DescribeTransfer(0, tx, 2, nullptr, 0, 0),
              CommandDecoder::DescribeTransfer(0, tx, 2, nullptr, 0, 0));
    EXPECT_EQ(lines.Reused(), reused);
}

}  // namespace
