#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace expected {

// Chip commands in words, for people reading SPI traffic: the register's name from the
// register list and what its data byte means, e.g. "译码寄存器: 位置 2 = 7".
class CommandDecoder {
  public:
    // One command: register address, then data byte. `keyWord` (or negative when unknown) is
    // the reply word the chip gave during the command: a read's key word, or the reply to any
    // other command, put as ReplyText puts it.
    static QString Describe(std::uint8_t address, std::uint8_t data, int keyWord = -1);

    // A reply word as a test card shows it on its keys (chip::ReplyBitOfKey), a 0 bit a key
    // down: "回复 fffe：按键 8 按下", "回复 ffff：无按键按下".
    static QString ReplyText(std::uint16_t word);

    // Every command of one transfer, one line each, with the reply the chip gave during it
    // when the transfer received one:
    //     cs=1 1b 27  译码寄存器: 位置 2 = 7  回复 ffff：无按键按下
    // A lone last byte is an incomplete command; a failed transfer (result not 0) marks
    // every line. `rx` may be null or shorter than `tx` (a failed transfer receives nothing).
    static QStringList DescribeTransfer(std::uint32_t chipSelect, const std::uint8_t* tx,
                                        std::size_t txCount, const std::uint8_t* rx,
                                        std::size_t rxCount, std::int32_t result);

    // The same lines without the chip select in front ("1b 27  译码寄存器: 位置 2 = 7"),
    // for a log that shows it on the transfer's own line.
    static QStringList DescribeCommands(const std::uint8_t* tx, std::size_t txCount,
                                        const std::uint8_t* rx, std::size_t rxCount,
                                        std::int32_t result);

    // One command's line of DescribeCommands: "1b 27  译码寄存器: 位置 2 = 7", without the
    // mark of a failed transfer.
    static QString CommandLine(std::uint8_t address, std::uint8_t data, int keyWord);

    // Names of the segments of a segment byte whose bit is `set` (true) or clear: "a b dp".
    static QString SegmentNames(std::uint8_t segments, bool set);
};

}  // namespace expected
