/*
 * Turns the data text of a register write into an optional integer: binary text is decoded digit
 * by digit here, other text goes through StrToInt, whose EConvertError becomes an empty result.
 */
#include "card/DataText.h"

#include "platform/StrToInt.h"

namespace card {
namespace {
constexpr qsizetype PrefixLength = 2;
constexpr qsizetype MaxBinaryDigits = 32;
}  // namespace

std::optional<std::int32_t> ReadBinaryText(const QString& text) {
    if (text.size() < PrefixLength || text[0] != '0' || (text[1] != 'b' && text[1] != 'B')) {
        return std::nullopt;
    }
    const qsizetype digits = text.size() - PrefixLength;
    if (digits < 1 || digits > MaxBinaryDigits) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (qsizetype i = PrefixLength; i < text.size(); ++i) {
        if (text[i] != '0' && text[i] != '1') {
            return std::nullopt;
        }
        // "0b101" gives 1, 2, then 5; the limit of 32 digits means no leading digit is shifted
        // out.
        value = (value << 1) | (text[i] == '1' ? 1U : 0U);
    }
    return static_cast<std::int32_t>(value);  // the 32nd digit is the sign bit
}

std::optional<std::int32_t> ReadNumberText(const QString& text) {
    try {
        return StrToInt(text.toUtf8().toStdString());
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

}  // namespace card
