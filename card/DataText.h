#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Reading the data text of a register write. Both give no value for a text that is not a
// number of their form; the range of a byte is checked by the caller.
namespace card {

// "0b" or "0B" (exactly these two characters first), then one to 32 digits, each "0" or "1".
// Thirty-two digits starting with "1" give a negative value.
std::optional<std::int32_t> ReadBinaryText(const QString& text);

// A signed 32-bit integer in decimal or with a hexadecimal prefix, as StrToInt reads it.
std::optional<std::int32_t> ReadNumberText(const QString& text);

}  // namespace card
