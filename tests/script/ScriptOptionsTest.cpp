// The options of scripted control: --script FILE|- and --json, and what they refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

// Both spellings of the option are covered, the value as the next argument and after an equals
// sign. A lone dash is kept as the value "-" although it starts like an option, and --json may
// stand before or after --script.
TEST(ScriptOptions, TheScriptAndItsOutputAreRead) {
    struct Case {
        std::vector<std::string> args;
        std::string file;
        bool json;
    };
    const std::vector<Case> cases = {
        {{"--script", "a.vts"}, "a.vts", false},
        {{"--script=a.vts", "--json"}, "a.vts", true},
        {{"--json", "--script", "-"}, "-", true},
        {{"--virtual-board", "--script", "-"}, "-", false},
    };
    for (const Case& c : cases) {
        const CommandLine line = CommandLine::Parse(c.args);
        EXPECT_FALSE(line.exitNow) << c.args[0] << ": " << line.err;
        EXPECT_EQ(line.scriptFile, c.file);
        EXPECT_EQ(line.json, c.json);
    }
}

TEST(ScriptOptions, MistakesAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // In the second case --json is not swallowed as the file name: the complaint is about the
    // missing name. In the fourth the option is there but has no script to work on.
    const std::vector<Case> cases = {
        {{"--script"}, "--script needs a file name or -"},
        {{"--script", "--json"}, "--script needs a file name or -"},
        {{"--script", "a", "--script", "b"}, "--script may be given only once"},
        {{"--json"}, "--json works with --script only"},
        {{"--script", "a", "--check-board"}, "cannot be given together"},
    };
    for (const Case& c : cases) {
        const CommandLine line = CommandLine::Parse(c.args);
        EXPECT_TRUE(line.exitNow);
        EXPECT_EQ(line.exitCode, CommandLine::UsageError);
        // Only a part of the message is compared, so words around it may change without breaking
        // the test.
        EXPECT_NE(line.err.find(c.err), std::string::npos) << line.err;
    }
    EXPECT_NE(CommandLine::Usage().find("--script FILE"), std::string::npos);
}

}  // namespace
