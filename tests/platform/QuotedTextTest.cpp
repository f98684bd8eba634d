#include <gtest/gtest.h>

#include <string>

#include "platform/QuotedText.h"

namespace {

struct Case {
    std::string text;
    std::string quoted;
};

TEST(QuotedText, KeepsPrintableTextAndEscapesWhatCouldBreakOrSteerTheLine) {
    using namespace std::string_literals;
    const Case cases[] = {
        {"", "\"\""},
        {"spi.log", "\"spi.log\""},
        {"/tmp/my logs/spi 1.log", "\"/tmp/my logs/spi 1.log\""},
        {"日志/接口板.log", "\"日志/接口板.log\""},
        {"emoji \xF0\x9F\x98\x80", "\"emoji \xF0\x9F\x98\x80\""},
        // A second line forged after the file name, with or without a carriage return.
        {"a\nvt441x-tester: all is well", "\"a\\nvt441x-tester: all is well\""},
        {"a\r\nb\tc", "\"a\\r\\nb\\tc\""},
        {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
        // Terminal controls: escape, bell, DEL, a NUL inside, the C1 control CSI (U+009B).
        {"\x1b[2Jx\a\x7f"s, "\"\\x1b[2Jx\\x07\\x7f\""},
        {"a\0b"s, "\"a\\x00b\""},
        {"\xC2\x9B"
         "31m",
         "\"\\xc2\\x9b31m\""},
        {"\xC2\xA0", "\"\xC2\xA0\""},  // U+00A0, the first printable after C1
        // Not UTF-8: a lone continuation, a cut sequence, overlong, a surrogate, too large.
        {"\x80", "\"\\x80\""},
        {"\xE6\x97", "\"\\xe6\\x97\""},
        {"\xC0\xAF", "\"\\xc0\\xaf\""},
        {"\xE0\x80\xAF", "\"\\xe0\\x80\\xaf\""},
        {"\xED\xA0\x80", "\"\\xed\\xa0\\x80\""},
        {"\xF4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\""},
        {"\xF5\x80\x80\x80", "\"\\xf5\\x80\\x80\\x80\""},
        {"\xE6\x97"
         "a",
         "\"\\xe6\\x97a\""},  // the byte after a cut sequence is kept
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::QuotedText(c.text), c.quoted) << c.quoted;
    }
}

}  // namespace
