/*
 * Checks which texts convert to a 32-bit integer and to what value. Each row of one table goes
 * through a helper that turns the conversion's exception into an empty optional, so accepted and
 * refused texts are compared the same way. A mismatch doesn't stop the later rows.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/StrToInt.h"

namespace {

struct Case {
    std::string text;
    std::optional<std::int32_t> value;  // nullopt: EConvertError
};

// Only EConvertError counts as a refusal; another exception would leave the helper and fail the
// test.
std::optional<std::int32_t> Convert(const std::string& text) {
    try {
        return StrToInt(text);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

TEST(StrToInt, AcceptsAndRejectsExactlyTheIntegerTexts) {
    // Hex digits fill a 32-bit pattern read as signed, so $FFFFFFFF is -1, while decimal
    // 2147483648 is refused. The minimum is written as -2147483647 - 1 because 2147483648 doesn't
    // fit an int.
    const Case cases[] = {
        {"0", 0},
        {"255", 255},
        {"  7", 7},
        {"+12", 12},
        {"-1", -1},
        {"-0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"7 ", std::nullopt},
        {"\t7", std::nullopt},
        {"- 7", std::nullopt},
        {"+", std::nullopt},
        {"1a", std::nullopt},
        {"0b101", std::nullopt},
        {"0x1F", 31},
        {"0xff", 255},
        {"0XFF", 255},
        {"$ff", 255},
        {"xff", 255},
        {"Xff", 255},
        {"  -$10", -16},
        {"+0x10", 16},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"x", std::nullopt},
        {"0x100", 256},
        {"0xg", std::nullopt},
        {"0x1 ", std::nullopt},
        {"$FFFFFFFF", -1},
        {"$7FFFFFFF", 2147483647},
        {"$80000000", -2147483647 - 1},
        {"-$80000000", -2147483647 - 1},
        {"$000000000001", 1},  // leading zeros are not significant
        {"$100000000", std::nullopt},
        {"0x0x1", std::nullopt},
        {"１", std::nullopt},  // a full-width digit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(c.text), c.value) << "text: \"" << c.text << "\"";
    }
}

}  // namespace
