// The number-display routines on their own: what each queues for a value, a position and a
// width, and that they only queue (the caller flushes).
#include <gtest/gtest.h>

#include <vector>

#include "tests/demos/DemoBench.h"

namespace {

// One call of a display routine and the commands it must leave in the queue, lowest position
// first. An empty `expected` means that nothing may be queued.
struct DisplayCase {
    const char* name;
    bool hexadecimal;
    // Narrowed to 16 bits for the hexadecimal routine, so hexadecimal cases must stay within
    // 0xffff.
    std::uint32_t value;
    std::uint8_t position;
    // For the decimal routine the top bit is a flag that keeps leading zeros, and the rest is the
    // number of positions: 0x83 is three positions with zeros kept, and 0x80 is none at all.
    std::uint8_t width;
    std::vector<Cmd> expected;
};

// The two routines treat the positions above the number differently: decimal blanks them with
// {position, 0xff} unless the flag is set, while hexadecimal writes zeros. So 7 at position 2 in
// width 3 gives 0x27 and blanks at 3 and 4, but hexadecimal 0x00ab in width 4 ends with zeros at 2
// and 3.
const DisplayCase kDisplayCases[] = {
    {"dec 7 at 2, width 3: blanks above",
     false,
     7,
     2,
     3,
     {{0x1b, 0x27}, {0x03, 0xff}, {0x04, 0xff}}},
    {"dec 7 at 2, width 3 keeping zeros",
     false,
     7,
     2,
     0x83,
     {{0x1b, 0x27}, {0x1b, 0x30}, {0x1b, 0x40}}},
    {"dec 0, width 1: a single zero", false, 0, 5, 1, {{0x1b, 0x50}}},
    {"dec 0, width 3: zero then blanks",
     false,
     0,
     0,
     3,
     {{0x1b, 0x00}, {0x01, 0xff}, {0x02, 0xff}}},
    {"dec 102: an inner zero is a digit",
     false,
     102,
     0,
     4,
     {{0x1b, 0x02}, {0x1b, 0x10}, {0x1b, 0x21}, {0x03, 0xff}}},
    {"dec at 14, width 5: stops at 15", false, 12, 14, 5, {{0x1b, 0xe2}, {0x1b, 0xf1}}},
    {"dec at 14, width 5: blank at 15", false, 3, 14, 5, {{0x1b, 0xe3}, {0x0f, 0xff}}},
    {"dec at 16: nothing", false, 1, 16, 3, {}},
    {"dec 123456 in width 3 shows 456",
     false,
     123456,
     0,
     3,
     {{0x1b, 0x06}, {0x1b, 0x15}, {0x1b, 0x24}}},
    {"dec width 0: nothing", false, 9, 0, 0, {}},
    {"dec width 0 keeping zeros: nothing", false, 9, 0, 0x80, {}},
    {"hex 0x00ab at 0, width 4",
     true,
     0x00ab,
     0,
     4,
     {{0x1b, 0x0b}, {0x1b, 0x1a}, {0x1b, 0x20}, {0x1b, 0x30}}},
    {"hex at 13, width 4: stops at 15",
     true,
     0xffff,
     13,
     4,
     {{0x1b, 0xdf}, {0x1b, 0xef}, {0x1b, 0xff}}},
    {"hex width 6: zeros past the fourth digit",
     true,
     0x1234,
     0,
     6,
     {{0x1b, 0x04}, {0x1b, 0x13}, {0x1b, 0x22}, {0x1b, 0x31}, {0x1b, 0x40}, {0x1b, 0x50}}},
    {"hex at 16: nothing", true, 5, 16, 1, {}},
    {"hex width 0: nothing", true, 5, 0, 0, {}},
};

// The runner is a member here and is not made through `Create`, so the bench's `Stop` and
// `WaitForEnd` do not know of it. As a member of the derived class it is destroyed before the bus
// it refers to.
class DisplayRoutines : public DemoBench {
  protected:
    // Never started: the routines run on the test thread.
    TTests runner{true, bus, 2, DecCount, 0, 0};
};

TEST_F(DisplayRoutines, QueueTheDigitsOfEachCaseAndLeaveTheFlushToTheCaller) {
    for (const DisplayCase& c : kDisplayCases) {
        SCOPED_TRACE(c.name);
        // The bridge is shared by all cases, so earlier records would otherwise count towards this
        // one.
        bridge.ClearRecords();
        if (c.hexadecimal) {
            TTestsProbe::DisplayHex(runner, static_cast<std::uint16_t>(c.value), c.position,
                                    c.width);
        } else {
            TTestsProbe::DisplayDec(runner, c.value, c.position, c.width);
        }
        // Has to come before the flush below, which makes the transfer itself.
        EXPECT_EQ(bridge.CountOf(RecordingBridge::Call::Transfer), 0u);
        // Each command is an address byte and a data byte, so three commands leave 6 bytes
        // pending. The longest case queues six commands, fewer than the eight that one transfer
        // carries.
        EXPECT_EQ(bus.View().PendingBytes(), 2 * c.expected.size());
        // The probe has already released its own hold, so this also shows that queued commands
        // outlast the hold they were queued under. The temporary hold ends with the statement.
        SpiBus::Hold(bus)->Flush();
        std::vector<Cmd> sent;
        for (const RecordingBridge::Command& command : bridge.Commands()) {
            EXPECT_EQ(command.cs, 2u);
            sent.push_back({command.address, command.data});
        }
        EXPECT_EQ(sent, c.expected);
    }
}

TEST_F(DisplayRoutines, ALongNumberGoesOutEightCommandsATransferInOrder) {
    // Digit k of this value is k, so the first eight data bytes run 0x00, 0x11 up to 0x77 and a
    // swapped or lost digit stands out. Positions 8 to 15 lie above the number and get zeros.
    TTestsProbe::DisplayDec(runner, 76543210u, 0, 0x90);  // 16 positions, zeros kept
    SpiBus::Hold(bus)->Flush();
    const std::vector<Sent> sent = SentTransfers();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].commands, (std::vector<Cmd>{{0x1b, 0x00},
                                                  {0x1b, 0x11},
                                                  {0x1b, 0x22},
                                                  {0x1b, 0x33},
                                                  {0x1b, 0x44},
                                                  {0x1b, 0x55},
                                                  {0x1b, 0x66},
                                                  {0x1b, 0x77}}));
    EXPECT_EQ(sent[1].commands, (std::vector<Cmd>{{0x1b, 0x80},
                                                  {0x1b, 0x90},
                                                  {0x1b, 0xa0},
                                                  {0x1b, 0xb0},
                                                  {0x1b, 0xc0},
                                                  {0x1b, 0xd0},
                                                  {0x1b, 0xe0},
                                                  {0x1b, 0xf0}}));
}

// An exponent of 0 gives 1, which is why a width of 0 still counts the single value 0, whereas a
// negative width gives 0 and counts nothing.
TEST(CountBound, IsTheLow32BitsOfThePowerAndNothingForANegativeWidth) {
    struct Case {
        std::uint64_t base;
        std::int32_t exponent;
        std::uint32_t bound;
    };
    // 10^10 exceeds 32 bits and leaves 10000000000 - 2 * 4294967296 = 1410065408. 16^8 is exactly
    // 2^32, and 10^32 is a multiple of it, so both leave 0.
    const Case cases[] = {
        {10, 0, 1},           {10, 3, 1000},       {10, 9, 1000000000}, {10, 10, 1410065408},
        {10, 16, 1874919424}, {16, 4, 65536},      {16, 8, 0},          {10, 32, 0},
        {10, -1, 0},          {10, 2147483647, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TTestsProbe::CountBound(c.base, c.exponent), c.bound)
            << c.base << "^" << c.exponent;
    }
}

}  // namespace
