#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "bus/SpiBus.h"

// The register write of a test card, apart from its controls, so that every caller (the
// card's Send, a script) reads the data the same way and sends the same bytes.
namespace card {

// The number a data text stands for: the strict binary form when `binary`, else a decimal or
// hexadecimal number (DataText); none for another text.
std::optional<std::int32_t> ReadDataText(const QString& text, bool binary);
// `value` as the byte a register takes; none outside 0..255.
std::optional<std::uint8_t> AsDataByte(std::int32_t value);

// One command to the chip on `chipSelect`, holding the bus lock only for the transfer.
// Returns the key word the chip answered with.
std::uint16_t SendRegisterWrite(SpiBus& bus, std::int32_t chipSelect, std::uint8_t address,
                                std::uint8_t data);

}  // namespace card
