#include "expected/CommandLines.h"

#include "chip/ChipTables.h"
#include "expected/CommandDecoder.h"

namespace expected {

QStringList CommandLines::DescribeCommands(const std::uint8_t* tx, std::size_t txCount,
                                           const std::uint8_t* rx, std::size_t rxCount,
                                           std::int32_t result) {
    return Describe(false, 0, tx, txCount, rx, rxCount, result);
}

QStringList CommandLines::DescribeTransfer(std::uint32_t chipSelect, const std::uint8_t* tx,
                                           std::size_t txCount, const std::uint8_t* rx,
                                           std::size_t rxCount, std::int32_t result) {
    return Describe(true, chipSelect, tx, txCount, rx, rxCount, result);
}

QStringList CommandLines::Describe(bool withHead, std::uint32_t chipSelect, const std::uint8_t* tx,
                                   std::size_t txCount, const std::uint8_t* rx, std::size_t rxCount,
                                   std::int32_t result) {
    // A failed transfer's lines carry its mark, and a lone last byte is a line of its own:
    // the decoder makes those.
    const bool whole = tx != nullptr && txCount % 2 == 0;
    bool anyRead = false;
    for (std::size_t at = 0; whole && at < txCount; at += 2) {
        anyRead = anyRead || tx[at] == chip::ReadCommand;
    }
    if (result != 0 || !whole || anyRead) {
        return withHead
                   ? CommandDecoder::DescribeTransfer(chipSelect, tx, txCount, rx, rxCount, result)
                   : CommandDecoder::DescribeCommands(tx, txCount, rx, rxCount, result);
    }
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(txCount / 2));
    for (std::size_t at = 0; at < txCount; at += 2) {
        // The reply during the command, when it was received (as the decoder reads it).
        const int reply =
            rx != nullptr && at + 1 < rxCount ? chip::ReplyWord(rx[at], rx[at + 1]) : -1;
        lines << Line(withHead, chipSelect, tx[at], tx[at + 1], reply);
    }
    return lines;
}

const QString& CommandLines::Line(bool withHead, std::uint32_t chipSelect, std::uint8_t address,
                                  std::uint8_t data, int reply) {
    // Bits 0-15 the command, 16-47 the chip select, 48-63 the reply; the reply (0 to 0xffff,
    // or -1) and whether a head goes in front in a word of their own.
    const Key key{static_cast<std::uint64_t>(chipSelect) << 16 |
                      static_cast<std::uint64_t>(address) << 8 | data |
                      static_cast<std::uint64_t>(reply & 0xffff) << 48,
                  (withHead ? 2U : 0U) | (reply >= 0 ? 1U : 0U)};
    if (const auto known = lines_.find(key); known != lines_.end()) {
        ++reused_;
        return known->second;
    }
    if (lines_.size() >= MaxKept) {
        lines_.clear();
    }
    QString line = CommandDecoder::CommandLine(address, data, reply);
    if (withHead) {
        line.prepend(QStringLiteral("cs=%1 ").arg(chipSelect));
    }
    return lines_.emplace(key, std::move(line)).first->second;
}

}  // namespace expected
