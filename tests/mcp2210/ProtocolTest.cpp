/*
 * Checks the byte layout of the bridge's reports in both directions, with no device or bus
 * involved. The first test runs the encoders and compares each whole report with one built by
 * hand; the second feeds hand-built responses to the decoders and compares the fields. Bytes
 * builds the reports on both sides, so a test names just the offsets that matter and the rest is
 * zero. Values wider than a byte travel low byte first.
 */
#include "mcp2210/Protocol.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace p = mcp2210::protocol;

namespace {

// A report of zeros with the given bytes set: how the layout tables read.
p::Report Bytes(std::initializer_list<std::pair<int, std::uint8_t>> set) {
    // The empty braces zero the whole report. A byte left out of a layout is therefore expected to
    // be zero, and an encoder that writes a stray byte fails the comparison.
    p::Report report{};
    for (const auto& [offset, value] : set) {
        // The index is not checked, so an offset has to lie inside the report. If an offset is
        // given twice, the later value wins.
        report[static_cast<std::size_t>(offset)] = value;
    }
    return report;
}

// Pin settings shared by two request rows. The roles fill one byte per pin from byte 4, so {1, 1,
// 0, 2} shows up as bytes 4, 5 and 7. The two words have all nine pin bits set and take two bytes
// each, 0xFF then 0x01.
p::ChipSettings BoardPins() {
    p::ChipSettings settings;
    settings.pinRoles = {1, 1, 0, 2, 0, 0, 0, 0, 0};
    settings.defaultOutput = 0x01FF;
    settings.defaultDirection = 0x01FF;
    settings.noBusRelease = true;
    return settings;
}

// The values are chosen so that misplaced bytes show: the idle and active words differ in their
// lowest bit, and the delay 0x0102 has two different halves, expected as 0x02 in byte 14 and 0x01
// in byte 15. The rate 64000 is 0xFA00, so byte 4 is 0x00 and byte 5 is 0xFA.
p::SpiSettings ConnectSettings() {
    p::SpiSettings settings;
    settings.bitRate = 64000;
    settings.idleCs = 0x01FF;
    settings.activeCs = 0x01FE;
    settings.csToDataDelay = 3;
    settings.dataToCsDelay = 0x0102;
    settings.betweenBytesDelay = 0;
    settings.bytesPerTransaction = 2;
    settings.spiMode = 3;
    return settings;
}

// One row of the request table. The name is printed when the comparison fails, since the reports
// alone do not tell which command was wrong.
struct RequestCase {
    const char* name;
    p::Report encoded;
    p::Report expected;
};

}  // namespace

TEST(Mcp2210Protocol, RequestsAreLaidOutByteForByte) {
    const std::uint8_t command[2] = {0x1b, 0x27};
    // Five bytes more than one report carries. The values 1 to 65 differ from each other, so a
    // shifted or skipped byte is noticed.
    std::vector<std::uint8_t> sixtyFive(65);
    for (std::size_t i = 0; i < sixtyFive.size(); ++i) {
        sixtyFive[i] = static_cast<std::uint8_t>(i + 1);
    }
    // Changes just the three settings that share byte 17, to show that they are packed without
    // disturbing each other: wake-up gives 0x10, interrupt mode 5 moved up one bit gives 0x0A, and
    // the lowest bit is clear because noBusRelease is off. Together that is 0x1A, against 0x01 for
    // the plain board pins.
    p::ChipSettings wakeful = BoardPins();
    wakeful.remoteWakeUp = true;
    wakeful.interruptMode = 5;
    wakeful.noBusRelease = false;

    // The expected result of asking for 65 bytes: the count in byte 1 is cut to 60 along with the
    // data, which fills bytes 4 to 63. A count of 65 over 60 data bytes would announce more than
    // the report holds.
    p::Report sixtyBytes = Bytes({{0, 0x42}, {1, 60}});
    for (int i = 0; i < 60; ++i) {
        sixtyBytes[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(i + 1);
    }

    // In the rows that set directions, the word is cut to nine pins: 0xFFFF goes out as 0xFF and
    // 0x01. The poll row passes a null pointer with length 0, which has to give a transfer report
    // with no data.
    const RequestCase cases[] = {
        {"0x10 chip status", p::EncodeGetChipStatus(), Bytes({{0, 0x10}})},
        {"0x11 cancel", p::EncodeCancelSpiTransfer(), Bytes({{0, 0x11}})},
        {"0x20 get chip settings", p::EncodeGetChipSettings(), Bytes({{0, 0x20}})},
        {"0x21 board pins", p::EncodeSetChipSettings(BoardPins()),
         Bytes({{0, 0x21},
                {4, 1},
                {5, 1},
                {7, 2},
                {13, 0xFF},
                {14, 0x01},
                {15, 0xFF},
                {16, 0x01},
                {17, 0x01}})},
        {"0x21 wake-up, interrupt mode 5", p::EncodeSetChipSettings(wakeful),
         Bytes({{0, 0x21},
                {4, 1},
                {5, 1},
                {7, 2},
                {13, 0xFF},
                {14, 0x01},
                {15, 0xFF},
                {16, 0x01},
                {17, 0x1A}})},
        {"0x32 all inputs", p::EncodeSetGpioDirections(0xFFFF),
         Bytes({{0, 0x32}, {4, 0xFF}, {5, 0x01}})},
        {"0x32 GP8 and GP2", p::EncodeSetGpioDirections(0x0104),
         Bytes({{0, 0x32}, {4, 0x04}, {5, 0x01}})},
        {"0x31 pin values", p::EncodeGetGpioValues(), Bytes({{0, 0x31}})},
        {"0x40 SPI settings", p::EncodeSetSpiSettings(ConnectSettings()),
         Bytes({{0, 0x40},
                {4, 0x00},
                {5, 0xFA},
                {8, 0xFF},
                {9, 0x01},
                {10, 0xFE},
                {11, 0x01},
                {12, 3},
                {14, 0x02},
                {15, 0x01},
                {18, 2},
                {20, 3}})},
        {"0x42 two bytes", p::EncodeTransferSpiData(command, 2),
         Bytes({{0, 0x42}, {1, 2}, {4, 0x1b}, {5, 0x27}})},
        {"0x42 poll", p::EncodeTransferSpiData(nullptr, 0), Bytes({{0, 0x42}})},
        {"0x42 never more than 60", p::EncodeTransferSpiData(sixtyFive.data(), 65), sixtyBytes},
        {"0x61/0x30 read key parameters", p::EncodeReadUsbKeyParameters(),
         Bytes({{0, 0x61}, {1, 0x30}})},
        {"0x60/0x30 write key parameters",
         p::EncodeWriteUsbKeyParameters({0x04D8, 0x00DE, 0x80, 250}),
         Bytes({{0, 0x60},
                {1, 0x30},
                {4, 0xD8},
                {5, 0x04},
                {6, 0xDE},
                {7, 0x00},
                {8, 0x80},
                {9, 0xFA}})},
    };
    // EXPECT lets the loop go on after a mismatch, so one run shows every wrong layout.
    for (const RequestCase& c : cases) {
        EXPECT_EQ(c.encoded, c.expected) << c.name;
    }
}

TEST(Mcp2210Protocol, ResponsesAreReadFromTheirOffsets) {
    const p::ChipStatus status =
        p::DecodeChipStatus(Bytes({{0, 0x10}, {2, 0x00}, {3, 0x02}, {4, 3}, {5, 1}}));
    EXPECT_EQ(status.busReleaseStatus, 0x00);
    EXPECT_EQ(status.busOwner, 0x02);
    EXPECT_EQ(status.passwordAttempts, 3);
    EXPECT_TRUE(status.passwordGuessed);

    // Pin word: byte 4 + 256 x (byte 5 AND 1); the other bits of byte 5 are not pins.
    EXPECT_EQ(p::DecodePinWord(Bytes({{0, 0x31}, {4, 0xAB}, {5, 0xFE}})), 0x00AB);
    // Here the lowest bit of byte 5 is set, so pin 8 adds 256: 0x14 + 0x100 = 0x0114.
    EXPECT_EQ(p::DecodePinWord(Bytes({{0, 0x31}, {4, 0x14}, {5, 0xFF}})), 0x0114);

    // The words have both halves filled where it matters: 0xF936 is 63798 and 0x2710 is 10000. The
    // idle word arrives as 0x03FF with a tenth bit set, which the decoder must drop.
    const p::SpiSettings applied = p::DecodeSpiSettings(Bytes({{0, 0x40},
                                                               {4, 0x36},
                                                               {5, 0xF9},
                                                               {8, 0xFF},
                                                               {9, 0x03},
                                                               {10, 0xFD},
                                                               {11, 0x01},
                                                               {12, 0x10},
                                                               {13, 0x27},
                                                               {14, 1},
                                                               {16, 2},
                                                               {18, 0x10},
                                                               {20, 3}}));
    EXPECT_EQ(applied.bitRate, 63798u);
    EXPECT_EQ(applied.idleCs, 0x01FF);  // only nine pins
    EXPECT_EQ(applied.activeCs, 0x01FD);
    EXPECT_EQ(applied.csToDataDelay, 10000);
    EXPECT_EQ(applied.dataToCsDelay, 1);
    EXPECT_EQ(applied.betweenBytesDelay, 2);
    EXPECT_EQ(applied.bytesPerTransaction, 16);
    EXPECT_EQ(applied.spiMode, 3);

    // Byte 2 says that two bytes arrived, yet byte 6 holds a third value. A reader has to go by
    // the received count and not by what the data area contains.
    const p::Report transfer =
        Bytes({{0, 0x42}, {2, 2}, {3, 0x10}, {4, 0x11}, {5, 0x22}, {6, 0x33}});
    const p::TransferReply reply = p::DecodeTransferReply(transfer);
    EXPECT_EQ(reply.received, 2);
    EXPECT_EQ(reply.engine, p::EngineFinished);
    EXPECT_EQ(reply.data[0], 0x11);
    EXPECT_EQ(reply.data[1], 0x22);

    // The answer does not use the layout of the write request: the ids stand at bytes 12 to 15
    // instead of 4 to 7, the power byte at 29 and the current at 30. The 0x11 in byte 4 would
    // spoil the vendor id if the request's offsets were used here.
    const p::UsbKeyParameters key = p::DecodeUsbKeyParameters(Bytes({{0, 0x61},
                                                                     {2, 0x30},
                                                                     {4, 0x11},
                                                                     {12, 0xD8},
                                                                     {13, 0x04},
                                                                     {14, 0xDE},
                                                                     {29, 0x80},
                                                                     {30, 0x32}}));
    EXPECT_EQ(key, (p::UsbKeyParameters{0x04D8, 0x00DE, 0x80, 50}));

    // Byte 17 is taken apart again: 0x1B is 0x10 for wake-up, 0x0A for interrupt mode 5 and 0x01
    // for noBusRelease. The output and direction words differ, so swapping them would fail.
    const p::ChipSettings pins = p::DecodeChipSettings(Bytes({{0, 0x20},
                                                              {4, 1},
                                                              {5, 1},
                                                              {7, 2},
                                                              {13, 0x0F},
                                                              {14, 0x01},
                                                              {15, 0xF0},
                                                              {17, 0x1B},
                                                              {18, 0x40}}));
    EXPECT_EQ(pins.pinRoles, (std::array<std::uint8_t, 9>{1, 1, 0, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(pins.defaultOutput, 0x010F);
    EXPECT_EQ(pins.defaultDirection, 0x00F0);
    EXPECT_TRUE(pins.remoteWakeUp);
    EXPECT_EQ(pins.interruptMode, 5);
    EXPECT_TRUE(pins.noBusRelease);
    EXPECT_EQ(pins.accessControl, 0x40);
}
