/*
 * Turns arbitrary bytes into one double-quoted line of valid UTF-8. QuotedText walks the input
 * once: quotes and backslashes get a backslash, sequences that PrintableSequence accepts are
 * copied whole, and any other byte goes through Escaped.
 */
#include "platform/QuotedText.h"

#include <cstdint>
#include <cstdio>

namespace platform {
namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at text[at] that is not a control character, or 0.
std::size_t PrintableSequence(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    std::uint32_t point = 0;
    if (lead >= 0x20 && lead < 0x7F) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07u;
    } else {
        // Control characters, 0x7F, stray continuation bytes, and leads that could only begin an
        // overlong or too large form.
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(byte)) {
            return 0;
        }
        // Each byte adds six bits: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
        point = point << 6 | (byte & 0x3Fu);
    }
    // Overlong forms, surrogates, beyond U+10FFFF, and the C1 controls U+0080..U+009F.
    static constexpr std::uint32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // E0 80 80 decodes to 0, below 0x800 for three bytes, and C2 85 to the control 0x85; both are
    // refused.
    const bool valid = point >= Smallest[length] && point <= 0x10FFFF &&
                       (point < 0xD800 || point > 0xDFFF) && point > 0x9F;
    return valid ? length : 0;
}

std::string Escaped(unsigned char byte) {
    switch (byte) {
        case '\t':
            return "\\t";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        default:
            // Room for the backslash, the x, two digits and the terminator.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            return hex;
    }
}

}  // namespace

std::string QuotedText(std::string_view text) {
    std::string quoted = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        // Must come before the printable test, which would copy both characters bare.
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
            ++at;
        } else if (const std::size_t length = PrintableSequence(text, at); length > 0) {
            quoted.append(text, at, length);
            at += length;
        } else {
            quoted += Escaped(static_cast<unsigned char>(c));
            // Only one byte is skipped, so what follows a broken lead is judged afresh: C3 28
            // becomes \xc3 and then a plain parenthesis.
            ++at;
        }
    }
    return quoted + "\"";
}

}  // namespace platform
