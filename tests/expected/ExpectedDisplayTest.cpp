#include <gtest/gtest.h>

#include <vector>

#include "expected/ExpectedDisplay.h"

using expected::ExpectedDisplay;
using expected::ExpectedSnapshot;

namespace {

constexpr int Vt4412 = 2;     // 16 digits, chip select
constexpr int Vt4411Six = 1;  // 6 digits, no chip select

struct ExpectedDisplayFeed : ::testing::Test {
    ExpectedDisplay display;

    void Send(std::uint32_t cs, std::vector<std::uint8_t> tx, std::int32_t result = 0,
              std::vector<std::uint8_t> rx = {}) {
        // A successful transfer without given receive bytes gets 0xff for each byte sent; a failed
        // one is passed on with none.
        if (rx.empty() && result == 0) {
            rx.assign(tx.size(), 0xff);
        }
        display.TransferDone(cs, tx.data(), tx.size(), rx.data(), rx.size(), result);
    }
    ExpectedSnapshot At(int port) const { return display.Snapshot(port, 0); }
};

bool NothingKnown(const ExpectedSnapshot& s) {
    for (bool known : s.known) {
        if (known) {
            return false;
        }
    }
    for (int p = 0; p < s.chip.digitCount; ++p) {
        if (s.unknownShown[static_cast<std::size_t>(p)] != 0xff) {
            return false;
        }
    }
    for (std::uint8_t assumed : s.assumedShown) {
        if (assumed != 0) {
            return false;
        }
    }
    return !s.keyWordKnown && !s.mappingAssumed && !s.decodeAssumed && !s.undefinedCommand;
}

TEST_F(ExpectedDisplayFeed, NothingIsKnownBeforeTheFirstWriteAndAfterTheBridgeIsOpenedAgain) {
    display.SetModel(1, Vt4412);
    EXPECT_TRUE(NothingKnown(At(1)));
    EXPECT_TRUE(NothingKnown(At(2)));

    // Three commands in one transfer: decode 7 at position 2, write 0x1a, read the keys. The last
    // two received bytes, fe then ff, form the key word 0xfffe.
    Send(1, {0x1b, 0x27, 0x1a, 0x00, 0xff, 0xff}, 0, {0xff, 0xff, 0xff, 0xff, 0xfe, 0xff});
    ExpectedSnapshot s = At(1);
    EXPECT_TRUE(s.known[0x1b] && s.known[0x1a]);
    EXPECT_FALSE(s.known[0x1d]);
    EXPECT_EQ(s.unknownShown[2], 0);
    EXPECT_EQ(s.chip.shown[2], 0xf8);    // 7
    EXPECT_EQ(s.unknownShown[3], 0xff);  // never written
    EXPECT_TRUE(s.keyWordKnown);
    EXPECT_EQ(s.keyWord, 0xfffe);
    EXPECT_TRUE(NothingKnown(At(2)));  // port 2 has a chip select of its own

    display.BridgeOpened();
    EXPECT_TRUE(NothingKnown(At(1)));
}

// A loss of the connection starts over as an open does: the chips may have lost power or
// been written by another program before the next open. Each is a mark of its own in the
// traffic.
TEST_F(ExpectedDisplayFeed, AnOpenAndALossEachForgetBothPortsAndLeaveTheirMark) {
    struct Case {
        const char* what;
        void (ExpectedDisplay::*startOver)(std::int64_t);
        bool opened;
    };
    const Case cases[] = {
        {"open", &ExpectedDisplay::BridgeOpened, true},
        {"loss", &ExpectedDisplay::ConnectionLost, false},
    };
    display.SetModel(1, Vt4412);
    display.SetModel(2, Vt4412);
    for (const Case& c : cases) {
        Send(1, {0x1b, 0x27, 0xff, 0xff}, 0, {0xff, 0xff, 0xfe, 0xff});
        Send(2, {0x1d, 0x00});
        ASSERT_FALSE(NothingKnown(At(1))) << c.what;
        ASSERT_FALSE(NothingKnown(At(2))) << c.what;
        const std::uint64_t before = display.Changes();
        (display.*c.startOver)(0);
        EXPECT_TRUE(NothingKnown(At(1))) << c.what;
        EXPECT_TRUE(NothingKnown(At(2))) << c.what;
        EXPECT_GT(display.Changes(), before) << c.what;
        std::vector<ExpectedDisplay::Traffic> traffic;
        display.TrafficAfter(0, traffic);
        ASSERT_FALSE(traffic.empty());
        EXPECT_EQ(traffic.back().opened, c.opened) << c.what;
        EXPECT_EQ(traffic.back().lostConnection, !c.opened) << c.what;
        EXPECT_EQ(traffic.back().txCount, 0u) << c.what;
    }
}

TEST_F(ExpectedDisplayFeed, EachCommandMakesKnownWhatItSetsAndNoMore) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> tx;
        int position;
        std::uint8_t unknown;  // unknown segments of `position` afterwards
    };
    const Case cases[] = {
        {"digit register", {0x05, 0x92}, 5, 0x00},
        {"decode", {0x1b, 0x27}, 2, 0x00},
        {"group", {0x1d, 0xfe}, 15, 0x00},
        {"one segment", {0x1c, 0x1f}, 3, 0x7f},
        {"two segments", {0x1c, 0x1f, 0x1c, 0x18}, 3, 0x7e},
        // A letter's shape is the chip's: assumed, not unknown (tests/expected/KnowledgeTest).
        {"letter", {0x1b, 0x0a}, 0, 0x00},
        {"undefined command after a digit", {0x05, 0x92, 0x1f, 0x00}, 5, 0x00},
        {"group, then a failed transfer", {0x1d, 0x00}, 4, 0x00},
    };
    for (const Case& c : cases) {
        display.BridgeOpened();
        Send(1, c.tx);
        EXPECT_EQ(At(1).unknownShown[static_cast<std::size_t>(c.position)], c.unknown) << c.what;
    }
    // A transfer that failed may or may not have reached the chip.
    Send(1, {0x1b, 0x40}, -1);
    const ExpectedSnapshot s = At(1);
    EXPECT_EQ(s.unknownShown[4], 0xff);
    EXPECT_EQ(s.unknownShown[5], 0x00);
    EXPECT_FALSE(s.known[0x1b]);
}

TEST_F(ExpectedDisplayFeed, AModelWithoutChipSelectTakesTheOtherPortsCommands) {
    display.SetModel(2, Vt4411Six);
    Send(1, {0x1b, 0x01}, 0, {0xfe, 0xff});
    // 0xf9 clears bits 1 and 2, so segments b and c are lit: the digit 1 sent on port 1.
    EXPECT_EQ(At(2).chip.shown[0], 0xf9);
    EXPECT_EQ(At(2).chip.digitCount, 6);
    EXPECT_FALSE(At(2).keyWordKnown);  // the word was read on port 1
    display.SetModel(1, Vt4412);
    Send(2, {0x1b, 0x02});
    EXPECT_EQ(At(1).chip.shown[0], 0xf9);  // port 1's chip has its own select
}

// Under a model with a chip select a port takes only its own commands; without, both ports'.
// What was worked out under one kind does not hold under the other.
TEST_F(ExpectedDisplayFeed, APortIsForgottenWhenItsModelChangesWhichCommandsReachIt) {
    constexpr int Vt4414 = 4;  // 4 digits, no chip select
    constexpr int Vt4413 = 3;  // 9 digits, chip select
    display.SetModel(1, Vt4414);
    Send(2, {0x00, 0xc0});  // reaches port 1's chip too
    EXPECT_EQ(At(1).unknownShown[0], 0x00);
    display.SetModel(1, Vt4412);
    EXPECT_TRUE(NothingKnown(At(1)));

    Send(1, {0x1d, 0x00});
    Send(2, {0x1d, 0xff});  // does not reach port 1 under a chip select
    EXPECT_EQ(At(1).unknownShown[0], 0x00);
    display.SetModel(1, Vt4413);  // a chip select still: nothing changes
    EXPECT_EQ(At(1).unknownShown[0], 0x00);
    display.SetModel(1, Vt4414);  // under this model the dark group would have reached it
    EXPECT_TRUE(NothingKnown(At(1)));
}

TEST_F(ExpectedDisplayFeed, TheNewestTransfersAreKeptAndTheOnesLeftOutCounted) {
    std::vector<ExpectedDisplay::Traffic> traffic;
    EXPECT_EQ(display.TrafficAfter(0, traffic), 0u);
    EXPECT_TRUE(traffic.empty());
    const std::size_t total = ExpectedDisplay::TrafficCapacity + 10;
    for (std::size_t i = 0; i < total; ++i) {
        Send(1, {0x1b, static_cast<std::uint8_t>(i)});
    }
    // Sequence numbers start at 1, so with ten transfers more than fit, 1 to 10 are gone and 11 is
    // the oldest kept. The return value counts those missing after the number asked for.
    EXPECT_EQ(display.TrafficAfter(0, traffic), 10u);
    ASSERT_EQ(traffic.size(), ExpectedDisplay::TrafficCapacity);
    EXPECT_EQ(traffic.front().sequence, 11u);
    EXPECT_EQ(traffic.back().sequence, total);
    EXPECT_EQ(traffic.back().tx[1], static_cast<std::uint8_t>(total - 1));
    // Only the newest transfer follows total - 1, and the vector's earlier content is replaced,
    // not added to.
    EXPECT_EQ(display.TrafficAfter(total - 1, traffic), 0u);
    EXPECT_EQ(traffic.size(), 1u);

    // More than a channel sends: the model takes it all, the ring keeps the first bytes.
    std::vector<std::uint8_t> long_(40, 0x00);
    // The decode of 5 at position 9 is the twentieth and last command, so it shows only if the
    // model reads all 40 bytes.
    long_[38] = 0x1b;
    long_[39] = 0x95;
    Send(1, long_);
    EXPECT_EQ(At(1).chip.shown[9], 0x92);
    display.TrafficAfter(total, traffic);
    ASSERT_EQ(traffic.size(), 1u);
    EXPECT_EQ(traffic[0].txCount, ExpectedDisplay::KeptBytes);
}

}  // namespace
