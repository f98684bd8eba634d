#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace expected {

// CommandDecoder's lines for a log that shows every transfer: the same lines, each command's
// made once and shared after. A demonstration sends the same few commands again and again,
// and putting a command in words (the register's name, its translated meaning) is most of
// what a log's line costs. A read's line, which holds the chip's reply, and the lines of a
// failed transfer are made every time. The lines kept are bounded (MaxKept).
class CommandLines {
  public:
    static constexpr std::size_t MaxKept = 4096;

    // As CommandDecoder::DescribeCommands and DescribeTransfer.
    QStringList DescribeCommands(const std::uint8_t* tx, std::size_t txCount,
                                 const std::uint8_t* rx, std::size_t rxCount, std::int32_t result);
    QStringList DescribeTransfer(std::uint32_t chipSelect, const std::uint8_t* tx,
                                 std::size_t txCount, const std::uint8_t* rx, std::size_t rxCount,
                                 std::int32_t result);

    // Lines given from those kept (tests).
    long Reused() const { return reused_; }

  private:
    // The line of a command whose line depends on its two bytes alone, with `head` in
    // front (`chipSelect`'s, or none when `withHead` is false).
    const QString& Line(bool withHead, std::uint32_t chipSelect, std::uint8_t address,
                        std::uint8_t data);
    QStringList Describe(bool withHead, std::uint32_t chipSelect, const std::uint8_t* tx,
                         std::size_t txCount, const std::uint8_t* rx, std::size_t rxCount,
                         std::int32_t result);

    std::unordered_map<std::uint64_t, QString> lines_;
    long reused_ = 0;
};

}  // namespace expected
