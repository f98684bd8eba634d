// The script language: what each line reads as, and where and why a bad one is refused.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "app/Language.h"
#include "script/ScriptParser.h"

namespace {

using script::ScriptCommand;
using Kind = ScriptCommand::Kind;

struct BadLine {
    std::string text;
    int column;
    std::string what;  // a part of the message
};

struct ParserTest : ::testing::Test {
    // The register names in English come from the program's translation.
    ScopedTranslation english{Language::English};
    script::ScriptParser parser{true};

    ScriptCommand Read(const std::string& text) {
        const script::ScriptParser::Line line = parser.ParseLine(text, 7);
        EXPECT_FALSE(line.error) << text << ": " << line.error->what;
        EXPECT_TRUE(line.command) << text;
        return line.command.value_or(ScriptCommand{});
    }
};

TEST_F(ParserTest, BadLinesAreRefusedAtTheirWord) {
    const std::vector<BadLine> cases = {
        {"rate 23000", 6, "one of the slider's rates: 24000, 25000, ... 128000"},
        {"rate 64500", 6, "every 1000"},
        {"rate 129000", 6, "slider's rates"},
        {"rate fast", 6, "must be a number"},
        {"write 3 0 0", 7, "PORT must be 1 or 2"},
        {"write 1 0x1f 0", 9, "no register \"0x1f\""},
        {"write 1 nosuch 0", 9, "no register"},
        {"write 1 0 256", 11, "VALUE must be 0 to 255"},
        {"write 1 0 -1", 11, "VALUE must be 0 to 255"},
        {"write 1 0 0b2", 11, "must be a number"},
        {"write 1 0 0b", 11, "must be a number"},
        {"write 1 0", 10, "missing VALUE"},
        {"write", 6, "missing PORT"},
        {"keys 1 2", 8, "unexpected \"2\""},
        {"keys", 5, "missing PORT"},
        {"demo 1 0", 9, "demo needs `for DURATION` or `cycles N`"},
        {"demo 1 0 width 2", 17, "demo needs"},
        {"demo 1 nine for 1s", 8, "no demonstration \"nine\""},
        {"demo 1 9 for 1s", 8, "one of 0 to 8"},
        {"demo 1 0 for 10", 14, "DURATION"},
        {"demo 1 0 for 1s cycles 2", 17, "unexpected \"cycles\""},
        {"demo 1 0 cycles 0", 17, "N must be 1 to"},
        {"demo 1 0 lowest 16 &", 17, "lowest must be 0 to 15"},
        {"demo 1 0 width 0 &", 16, "width must be 1 to 16"},
        {"demo 1 0 & for 1s", 12, "unexpected \"for\""},
        {"sleep 1.s", 7, "DURATION"},
        {"sleep .5s", 7, "DURATION"},
        {"sleep 5 s", 7, "DURATION"},
        {"sleep 25h", 7, "DURATION"},
        {"sleep 90000s", 7, "up to a day"},
        {"expect keys 1 0x10000", 15, "WORD must be 0 to 65535"},
        {"expect display 1 digit 16 0", 24, "POSITION must be 0 to 15"},
        {"expect display 1 segment 0 0", 18, "digit or register"},
        {"expect display 1 register 0x1b", 31, "missing VALUE"},
        {"expect colour 1", 8, "keys or display"},
        {"wait 3", 6, "PORT must be 1 or 2"},
        {"log", 4, "missing FILE"},
        {"frobnicate 1", 1, "unknown command \"frobnicate\""},
        {"fault nosuch on", 7, "no fault \"nosuch\""},
        {"fault slow-busy maybe", 17, "on or off"},
        {"press 1 16", 9, "KEY must be 0 to 15"},
        {"release 0 1", 9, "PORT must be 1 or 2"},
        {"  write 1 0 0 0 # one too many", 15, "unexpected \"0\""},
    };
    for (const BadLine& c : cases) {
        const script::ScriptParser::Line line = parser.ParseLine(c.text, 3);
        ASSERT_TRUE(line.error) << c.text;
        EXPECT_FALSE(line.command) << c.text;
        EXPECT_EQ(line.error->line, 3) << c.text;
        EXPECT_EQ(line.error->column, c.column) << c.text << ": " << line.error->what;
        EXPECT_NE(line.error->what.find(c.what), std::string::npos)
            << c.text << ": " << line.error->what;
    }
}

TEST_F(ParserTest, TheVirtualBoardsCommandsAreRefusedOnARealBoard) {
    const script::ScriptParser real(false);
    for (const std::string text :
         {"press 1 0", "release 1 0", "unplug", "plug", "fault slow-busy on"}) {
        const script::ScriptParser::Line line = real.ParseLine(text, 1);
        ASSERT_TRUE(line.error) << text;
        EXPECT_EQ(line.error->column, 1);
        EXPECT_NE(line.error->what.find("virtual board only"), std::string::npos);
        EXPECT_TRUE(parser.ParseLine(text, 1).command) << text;
    }
}

TEST_F(ParserTest, WritesTakeEveryNumberFormAndRegisterName) {
    struct Case {
        std::string text;
        int port;
        std::uint8_t address;
        std::int32_t value;
    };
    const std::vector<Case> cases = {
        {"write 1 0x1b 0x27", 1, 0x1b, 0x27},
        {"write 2 27 39", 2, 0x1b, 39},
        {"write 1 $1b $FF", 1, 0x1b, 255},
        {"write 1 0X1E 0B11111111", 1, 0x1e, 255},
        {"write 2 decode 0b0", 2, 0x1b, 0},
        {"write 2 Decode 1", 2, 0x1b, 1},
        {"write 1 译码寄存器 2", 1, 0x1b, 2},
        {"write 1 第0位显示寄存器 3", 1, 0x00, 3},
        {"write 1 extended-map 4", 1, 0x20, 4},
        {"write 1 0x20 5", 1, 0x20, 5},
        {"write 1 digit-15 6", 1, 0x0f, 6},
        {"write 1 blink-digits-0-7 7", 1, 0x18, 7},
        {"\twrite   1  0x00  +8   # a comment", 1, 0x00, 8},
    };
    for (const Case& c : cases) {
        const ScriptCommand command = Read(c.text);
        EXPECT_EQ(command.kind, Kind::Write) << c.text;
        EXPECT_EQ(command.port, c.port) << c.text;
        EXPECT_EQ(command.address, c.address) << c.text;
        EXPECT_EQ(command.number, c.value) << c.text;
        EXPECT_EQ(command.line, 7);
    }
}

TEST_F(ParserTest, DemonstrationsTakeTheirSettingsAndEnd) {
    ScriptCommand c = Read("demo 2 date-time lowest 1 width 4 for 1.5s &");
    EXPECT_EQ(c.kind, Kind::Demo);
    EXPECT_EQ(c.port, 2);
    EXPECT_EQ(c.demo, 8);
    EXPECT_EQ(c.lowest, 1);
    EXPECT_EQ(c.width, 4);
    EXPECT_EQ(c.duration, std::chrono::milliseconds(1500));
    EXPECT_TRUE(c.background);
    c = Read("demo 1 3 width 2 lowest 0 cycles 2");
    EXPECT_EQ(c.demo, 3);
    EXPECT_EQ(c.cycles, 2u);
    EXPECT_EQ(c.lowest, 0);
    EXPECT_FALSE(c.background);
    c = Read("demo 1 0 &");
    EXPECT_EQ(c.lowest, -1);  // the card's
    EXPECT_EQ(c.width, -1);
    EXPECT_EQ(c.duration.count(), 0);
    EXPECT_EQ(c.cycles, 0u);
    EXPECT_TRUE(c.background);
}

TEST_F(ParserTest, TheOtherCommandsReadAsTheirKind) {
    struct Case {
        std::string text;
        Kind kind;
        int port;
        std::int64_t ms;
    };
    const std::vector<Case> cases = {
        {"rate 24000", Kind::Rate, 0, 0},
        {"rate 0x1f400", Kind::Rate, 0, 0},  // 128000
        {"keys 2", Kind::Keys, 2, 0},
        {"expect keys 1 0xfffe", Kind::ExpectKeys, 1, 0},
        {"expect display 2 digit 3 unknown", Kind::ExpectDigit, 2, 0},
        {"expect display 1 register decode 0x13", Kind::ExpectRegister, 1, 0},
        {"stop 1", Kind::Stop, 1, 0},
        {"wait", Kind::Wait, 0, 0},
        {"wait 2", Kind::Wait, 2, 0},
        {"sleep 500ms", Kind::Sleep, 0, 500},
        {"sleep 10s", Kind::Sleep, 0, 10000},
        {"sleep 0.25s", Kind::Sleep, 0, 250},
        {"log /tmp/spi.log", Kind::Log, 0, 0},
        {"press 1 15", Kind::Press, 1, 0},
        {"release 2 0", Kind::Release, 2, 0},
        {"unplug", Kind::Unplug, 0, 0},
        {"plug", Kind::Plug, 0, 0},
        {"fault lying-bit-rate on", Kind::Fault, 0, 0},
        {"fault open-refused off", Kind::Fault, 0, 0},
    };
    for (const Case& c : cases) {
        const ScriptCommand command = Read(c.text);
        EXPECT_EQ(command.kind, c.kind) << c.text;
        EXPECT_EQ(command.port, c.port) << c.text;
        EXPECT_EQ(command.duration.count(), c.ms) << c.text;
    }
    EXPECT_EQ(Read("rate 0x1f400").number, 128000);
    EXPECT_TRUE(Read("expect display 2 digit 3 unknown").unknown);
    EXPECT_EQ(Read("expect display 1 register decode 0x13").address, 0x1b);
    EXPECT_EQ(Read("log /tmp/spi.log").text, "/tmp/spi.log");
    EXPECT_TRUE(Read("fault lying-bit-rate on").on);
    EXPECT_FALSE(Read("fault open-refused off").on);
}

TEST_F(ParserTest, BlankLinesAndCommentsAreSkipped) {
    for (const std::string text : {"", "   ", "\t", "# a comment", "   # indented"}) {
        const script::ScriptParser::Line line = parser.ParseLine(text, 1);
        EXPECT_FALSE(line.command) << text;
        EXPECT_FALSE(line.error) << text;
    }
}

TEST_F(ParserTest, AWholeScriptTellsEveryBadLine) {
    const script::ScriptParser::Script script =
        parser.ParseAll("keys 1\r\nbogus\n\n# fine\nwrite 9 0 0\nsleep 1s");
    ASSERT_EQ(script.errors.size(), 2u);
    EXPECT_EQ(script.errors[0].line, 2);
    EXPECT_EQ(script.errors[0].column, 1);
    EXPECT_EQ(script.errors[1].line, 5);
    EXPECT_EQ(script.errors[1].column, 7);
    ASSERT_EQ(script.commands.size(), 2u);
    EXPECT_EQ(script.commands[0].line, 1);
    EXPECT_EQ(script.commands[1].line, 6);
}

}  // namespace
