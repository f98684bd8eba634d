#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Raised by StrToInt for a text that is not an integer.
class EConvertError : public std::runtime_error {
  public:
    explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

// Converts a text (UTF-8) to a signed 32-bit integer. Accepted, in this order: any number
// of leading spaces (U+0020 only); an optional "+" or "-"; then one or more decimal digits,
// or a hexadecimal prefix ("$", "x", "X", "0x", "0X") and one or more hexadecimal digits;
// nothing after the digits. A decimal number must fit a signed 32-bit integer; a hexadecimal
// one may have at most 32 significant bits, is read as a signed 32-bit pattern and is then
// negated for "-". Anything else raises EConvertError.
std::int32_t StrToInt(std::string_view text);
