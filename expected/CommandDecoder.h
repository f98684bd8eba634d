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
    // the reply word the chip gave during a read command.
    static QString Describe(std::uint8_t address, std::uint8_t data, int keyWord = -1);

    // Every command of one transfer, one line each:
    //     cs=1 1b 27  译码寄存器: 位置 2 = 7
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
