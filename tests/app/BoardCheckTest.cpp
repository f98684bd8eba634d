// `--check-board` on the virtual board: every fact holds on the board as built, and each
// bridge fault shows on the line of the fact it breaks, and only there.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/BoardCheckCommand.h"
#include "mcp2210/BoardCheck.h"
#include "tests/support/VirtualClock.h"
#include "virtualboard/VirtualBoard.h"

namespace {

struct CheckRun {
    int exitCode = -1;
    std::string text;
    std::vector<std::string> lines;
};

CheckRun CheckVirtualBoard(const std::vector<std::string>& faults) {
    CommandLine options;
    options.virtualBoard = true;
    options.virtualFaults = faults;
    options.checkBoard = true;
    std::ostringstream out;
    CheckRun run;
    run.exitCode = RunBoardCheck(options, out);
    run.text = out.str();
    std::istringstream lines(run.text);
    for (std::string line; std::getline(lines, line);) {
        run.lines.push_back(line);
    }
    return run;
}

// The names of the facts that differ, from the lines that say so.
std::vector<std::string> Differing(const CheckRun& run) {
    std::vector<std::string> names;
    for (const std::string& line : run.lines) {
        if (line.rfind("DIFFERS  ", 0) == 0) {
            names.push_back(line.substr(9, line.find(": expected") - 9));
        }
    }
    return names;
}

struct BoardCheckTest : ::testing::Test {
    // Virtual time: a slow bridge costs no waiting, and timings come out the same each run.
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
};

TEST_F(BoardCheckTest, EveryFactHoldsOnTheVirtualBoardAndTheOutputIsTheSameEachRun) {
    const CheckRun run = CheckVirtualBoard({});
    EXPECT_EQ(run.exitCode, 0) << run.text;
    ASSERT_EQ(run.lines.size(), 23u) << run.text;
    for (std::size_t i = 0; i + 1 < run.lines.size(); ++i) {
        EXPECT_EQ(run.lines[i].rfind("ok       ", 0), 0u) << run.lines[i];
        EXPECT_NE(run.lines[i].find(": expected "), std::string::npos) << run.lines[i];
        EXPECT_NE(run.lines[i].find("; the bridge reports "), std::string::npos) << run.lines[i];
    }
    EXPECT_EQ(run.lines.back(), "board check ok: all 22 facts hold");
    EXPECT_EQ(CheckVirtualBoard({}).text, run.text);
}

TEST_F(BoardCheckTest, EachBridgeFaultShowsOnTheLineOfItsFact) {
    const std::map<std::string, std::vector<std::string>> cases = {
        {"lying-bit-rate", {"bit rate applied (0x41)"}},
        {"lying-delays", {"delays (0x41)"}},
        {"slow-busy", {"transfer on GP0 (port 1)", "transfer on GP1 (port 2)"}},
        {"stale-settings-echo", {"settings answer (0x40)"}},
        {"key-lines-outputs", {"GPIO directions (0x32, 0x33)"}},
    };
    for (const auto& [fault, differing] : cases) {
        const CheckRun run = CheckVirtualBoard({fault});
        EXPECT_EQ(run.exitCode, 1) << fault;
        EXPECT_EQ(Differing(run), differing) << run.text;
        ASSERT_FALSE(run.lines.empty());
        EXPECT_NE(run.lines.back().find("DIFFERS"), std::string::npos) << run.lines.back();
    }
    // What the lines report, for the person with a board.
    EXPECT_NE(CheckVirtualBoard({"lying-bit-rate"}).text.find("reports 1 bit/s"),
              std::string::npos);
    EXPECT_NE(CheckVirtualBoard({"stale-settings-echo"})
                  .text.find("reports the settings from before the command"),
              std::string::npos);
    EXPECT_NE(CheckVirtualBoard({"slow-busy"}).text.find("4 busy answers"), std::string::npos);
}

TEST_F(BoardCheckTest, NoBridgeEndsWithItsReasonAndExitStatus2) {
    virtualboard::VirtualBoard board(virtualboard::Pacing::Accounted, false);  // not plugged in
    const mcp2210::BoardCheckReport report =
        mcp2210::CheckBoard(board.HidBus(), 0x04D8, 0x00DE, board.Wiring(), {0xFF, 0xFF});
    EXPECT_EQ(report.ExitCode(), 2);
    EXPECT_TRUE(report.facts.empty());
    EXPECT_EQ(report.Text().rfind("board check: no bridge could be opened: ", 0), 0u)
        << report.Text();
}

}  // namespace
