/*
 * Reads a text once from left to right: StrToInt skips spaces and takes the sign, then
 * HexPrefixLength decides whether ParseHex or ParseDecimal reads the rest up to the end. Every
 * failure goes through Reject, which throws with the whole text, spaces and sign included.
 */
#include "platform/StrToInt.h"

#include <cstddef>

namespace {

[[noreturn]] void Reject(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Length of the hexadecimal prefix at `pos`, or 0 when there is none.
std::size_t HexPrefixLength(std::string_view text, std::size_t pos) {
    if (pos < text.size() && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) {
        return 1;
    }
    if (pos + 1 < text.size() && text[pos] == '0' &&
        (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        return 2;
    }
    return 0;
}

std::int32_t ParseHex(std::string_view text, std::size_t pos, bool negative) {
    std::uint32_t value = 0;
    int significantDigits = 0;
    // A prefix alone, such as "$" or "0x", has no digits.
    if (pos == text.size()) {
        Reject(text);
    }
    for (; pos < text.size(); ++pos) {
        const int digit = HexDigit(text[pos]);
        if (digit < 0) {
            Reject(text);
        }
        // Leading zeros do not count: "$00000000FF" is 255, while a ninth digit after the first
        // nonzero one is rejected before the shift can lose bits.
        if (value != 0 || digit != 0) {
            ++significantDigits;
        }
        if (significantDigits > 8) {
            Reject(text);
        }
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    // Negation wraps like the 32-bit pattern it is.
    const std::uint32_t pattern = negative ? 0u - value : value;
    // "$FFFFFFFF" gives -1, "-$FFFFFFFF" gives 1, and "-$80000000" stays -2147483648.
    return static_cast<std::int32_t>(pattern);
}

std::int32_t ParseDecimal(std::string_view text, std::size_t pos, bool negative) {
    // The negative side reaches one further: "-2147483648" passes, "2147483648" does not.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    if (pos == text.size()) {
        Reject(text);
    }
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9') {
            Reject(text);
        }
        value = value * 10 + (c - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value > limit) {
            Reject(text);
        }
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

std::int32_t StrToInt(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t prefix = HexPrefixLength(text, pos);
    if (prefix > 0) {
        return ParseHex(text, pos + prefix, negative);
    }
    return ParseDecimal(text, pos, negative);
}
