// The data entry of a register write against a small reference model of the texts it
// accepts. The first byte chooses the card's format (binary, or decimal and hexadecimal,
// which read alike); the rest is the text as typed, in UTF-8 (or not: the edit field turns
// broken sequences into replacement characters, as the model does too).
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include "card/DataText.h"
#include "platform/StrToInt.h"

namespace {

// The accepted number texts, in the words of their definition: leading spaces, a sign, then
// decimal digits or a hexadecimal prefix and hexadecimal digits, and nothing more.
const std::regex& NumberForm() {
    static const std::regex form(R"(^ *([+-]?)(?:([0-9]+)|(?:\$|x|X|0x|0X)([0-9A-Fa-f]+))$)");
    return form;
}

std::string WithoutLeadingZeros(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "" : digits.substr(first);
}

// A signed 32-bit decimal; hexadecimal of at most 32 significant bits as a 32-bit pattern,
// negated for "-".
std::optional<std::int32_t> ModelNumber(const std::string& text) {
    std::smatch m;
    if (!std::regex_match(text, m, NumberForm())) {
        return std::nullopt;
    }
    const bool negative = m[1] == "-";
    if (m[2].matched) {
        const std::string digits = WithoutLeadingZeros(m[2]);
        if (digits.size() > 10) {
            return std::nullopt;
        }
        const long long value = digits.empty() ? 0 : std::stoll(digits);
        if (value > (negative ? 2147483648LL : 2147483647LL)) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(negative ? -value : value);
    }
    const std::string digits = WithoutLeadingZeros(m[3]);
    if (digits.size() > 8) {
        return std::nullopt;
    }
    const auto pattern =
        static_cast<std::uint32_t>(digits.empty() ? 0 : std::stoull(digits, nullptr, 16));
    return static_cast<std::int32_t>(negative ? 0u - pattern : pattern);
}

// "0b" or "0B", then one to 32 binary digits; the 32nd from the right is the sign bit.
std::optional<std::int32_t> ModelBinary(const std::string& text) {
    static const std::regex form("^0[bB]([01]{1,32})$");
    std::smatch m;
    if (!std::regex_match(text, m, form)) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::stoull(m[1], nullptr, 2)));
}

[[noreturn]] void Disagree(const char* what) {
    std::fprintf(stderr, "data entry disagrees with its model: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool binary = (data[0] & 1) != 0;
    const std::string raw(reinterpret_cast<const char*>(data + 1), size - 1);

    // The conversion itself, on any bytes.
    std::optional<std::int32_t> converted;
    try {
        converted = StrToInt(raw);
    } catch (const EConvertError&) {
    }
    if (converted != ModelNumber(raw)) {
        Disagree("StrToInt");
    }

    // The card's reading of what the edit field holds.
    const QString typed = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
    const std::string shown = typed.toStdString();
    const std::optional<std::int32_t> read =
        binary ? card::ReadBinaryText(typed) : card::ReadNumberText(typed);
    if (read != (binary ? ModelBinary(shown) : ModelNumber(shown))) {
        Disagree(binary ? "binary text" : "number text");
    }
    return 0;
}
