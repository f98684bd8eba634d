// The output of each command: the human form and one JSON object a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/ScriptOutput.h"

namespace {

using script::ScriptOutput;
using script::ScriptResult;

TEST(ScriptOutput, EachResultIsOneLineInEitherForm) {
    struct Case {
        ScriptResult result;
        std::string human;
        std::string json;
    };
    const std::vector<Case> cases = {
        {{3, "keys", 1, "fffe", "", 2.1},
         "3 keys port 1: fffe (2.1 ms)\n",
         "{\"line\":3,\"command\":\"keys\",\"port\":1,\"result\":\"fffe\",\"ms\":2.1}\n"},
        {{4, "sleep", 0, "slept", "", 500.04},
         "4 sleep: slept (500.0 ms)\n",
         "{\"line\":4,\"command\":\"sleep\",\"result\":\"slept\",\"ms\":500.0}\n"},
        {{5, "expect keys", 2, "", "expected ffff, the chip answered fffe", 1.25},
         "5 expect keys port 2: FAILED: expected ffff, the chip answered fffe\n",
         "{\"line\":5,\"command\":\"expect keys\",\"port\":2,\"result\":\"\",\"ms\":1.2,"
         "\"error\":\"expected ffff, the chip answered fffe\"}\n"},
        {{6, "log", 0, "a \"b\"\\c\n", "", 0},
         "6 log: a \"b\"\\c\n (0.0 ms)\n",
         "{\"line\":6,\"command\":\"log\",\"result\":\"a \\\"b\\\"\\\\c\\u000a\",\"ms\":0.0}\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        const ScriptOutput human(false,
                                 [&lines](const std::string& line) { lines.push_back(line); });
        const ScriptOutput json(true, [&lines](const std::string& line) { lines.push_back(line); });
        human.Tell(c.result);
        json.Tell(c.result);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.human);
        EXPECT_EQ(lines[1], c.json);
    }
}

}  // namespace
