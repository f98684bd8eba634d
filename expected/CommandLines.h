#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace expected {

// CommandDecoder's lines for a log that shows every transfer: the same lines, each command's
// made once and shared after. A demonstration sends the same few commands again and again,
// and putting a command in words (the register's name, its translated meaning) is most of
// what a log's line costs. A write's line holds the reply the chip gave during it, so a line
// is kept for each reply seen; a read's line, which holds the chip's key word, and the lines
// of a failed transfer are made every time. The lines kept are bounded (MaxKept).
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
    // The line of a write command with `reply` (or -1: none received), with `head` in
    // front (`chipSelect`'s, or none when `withHead` is false).
    const QString& Line(bool withHead, std::uint32_t chipSelect, std::uint8_t address,
                        std::uint8_t data, int reply);
    QStringList Describe(bool withHead, std::uint32_t chipSelect, const std::uint8_t* tx,
                         std::size_t txCount, const std::uint8_t* rx, std::size_t rxCount,
                         std::int32_t result);

    struct Key {
        std::uint64_t command;  // the chip select, the two bytes and the reply
        unsigned kind;          // whether with a head and whether with a reply
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const {
            return std::hash<std::uint64_t>()(key.command ^ (std::uint64_t{key.kind} << 40));
        }
    };
    std::unordered_map<Key, QString, KeyHash> lines_;
    long reused_ = 0;
};

}  // namespace expected
