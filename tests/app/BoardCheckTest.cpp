// `--check-board` on the virtual board: every fact holds on the board as built, with either
// bridge variant and with the other answer of each question the simulated bridge guesses, and
// each bridge fault shows on the line of the fact it breaks, and only there.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/BoardCheckCommand.h"
#include "hid/HidDevice.h"
#include "mcp2210/BoardCheck.h"
#include "tests/support/VirtualClock.h"
#include "virtualboard/VirtualBoard.h"

namespace {

struct CheckRun {
    int exitCode = -1;
    std::string text;
    std::vector<std::string> lines;   // without their '\n'
    std::vector<std::string> prints;  // each text given to the printer, as given
};

CheckRun CheckVirtualBoard(const std::vector<std::string>& faults,
                           const std::string& variant = "") {
    CommandLine options;
    options.virtualBoard = true;
    options.virtualFaults = faults;
    options.virtualBridge = variant;
    options.checkBoard = true;
    CheckRun run;
    run.exitCode = RunBoardCheck(
        options, [&run](const std::string& text) { run.prints.push_back(text); },
        [](const std::string& text) { ADD_FAILURE() << "on the standard error: " << text; });
    for (const std::string& text : run.prints) {
        run.text += text;
    }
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

// Each variant, and the line that tells which kind of answer to 0x40 the bridge gives.
struct VariantCase {
    const char* variant;
    const char* answerLine;
};

void PrintTo(const VariantCase& c, std::ostream* out) {
    *out << c.variant;
}

class BoardCheckVariantTest : public BoardCheckTest,
                              public ::testing::WithParamInterface<VariantCase> {};

TEST_P(BoardCheckVariantTest, EveryFactHoldsOnTheVirtualBoardAndTheOutputIsTheSameEachRun) {
    const CheckRun run = CheckVirtualBoard({}, GetParam().variant);
    EXPECT_EQ(run.exitCode, 0) << run.text;
    ASSERT_EQ(run.lines.size(), 23u) << run.text;
    for (std::size_t i = 0; i + 1 < run.lines.size(); ++i) {
        EXPECT_EQ(run.lines[i].rfind("ok       ", 0), 0u) << run.lines[i];
        EXPECT_NE(run.lines[i].find(": expected "), std::string::npos) << run.lines[i];
        EXPECT_NE(run.lines[i].find("; the bridge reports "), std::string::npos) << run.lines[i];
    }
    EXPECT_EQ(run.lines.back(), "board check ok: all 22 facts hold");
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), GetParam().answerLine), run.lines.end())
        << run.text;
    EXPECT_EQ(CheckVirtualBoard({}, GetParam().variant).text, run.text);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, BoardCheckVariantTest,
    ::testing::Values(VariantCase{"exact",
                                  "ok       settings answer (0x40): expected the request or the "
                                  "applied values (as 0x41 reads them); the bridge reports "
                                  "applied"},
                      VariantCase{"coarse",
                                  "ok       settings answer (0x40): expected the request or the "
                                  "applied values (as 0x41 reads them); the bridge reports "
                                  "request"}),
    [](const auto& info) { return std::string(info.param.variant); });

// The other answer of each guess leaves every fact holding, even when the check runs twice on
// one board, so that the second finds what the first left (the bus kept, an answer unread).
TEST_F(BoardCheckTest, EveryFactHoldsWithEachOtherAnswerAndASecondCheckOnTheSameBoard) {
    using virtualboard::BridgeFault;
    for (const BridgeFault answer :
         {BridgeFault::ChipSettingsWhileBusy, BridgeFault::BusKept, BridgeFault::IdlePollStarts,
          BridgeFault::ZeroTransactionRefused, BridgeFault::UnreadAnswerKept}) {
        for (const auto variant :
             {virtualboard::BridgeVariant::Exact, virtualboard::BridgeVariant::Coarse}) {
            virtualboard::VirtualBoard board(virtualboard::Pacing::Accounted);
            board.SetBridgeVariant(variant);
            board.SetBridgeFault(answer, true);
            for (int run = 1; run <= 2; ++run) {
                const mcp2210::BoardCheckReport report = mcp2210::CheckBoard(
                    board.HidBus(), 0x04D8, 0x00DE, board.Wiring(), {0xFF, 0xFF});
                EXPECT_EQ(report.ExitCode(), 0)
                    << virtualboard::FaultPlan::NameOf(answer) << " on "
                    << virtualboard::NameOf(variant) << ", run " << run << "\n"
                    << report.Text();
            }
        }
    }
}

// Each line goes out the moment its fact is found, so that a check stopped part-way leaves
// what it found: behind a bridge whose transfers take a second each (slow-busy), the lines
// before the transfers are printed a second before the first transfer's line, that one a
// second before the second's, and the summary comes last, after every fact.
TEST_F(BoardCheckTest, EachLineIsPrintedAsItsFactIsFoundAndTheSummaryLast) {
    CommandLine options;
    options.virtualBoard = true;
    options.virtualFaults = {"slow-busy"};
    std::vector<std::string> prints;
    std::vector<std::int64_t> printedAtUs;
    RunBoardCheck(
        options,
        [&](const std::string& text) {
            prints.push_back(text);
            printedAtUs.push_back(clock.NowUs());
        },
        [](const std::string& text) { ADD_FAILURE() << "on the standard error: " << text; });
    ASSERT_EQ(prints.size(), 23u);
    for (const std::string& text : prints) {
        EXPECT_EQ(text.find('\n'), text.size() - 1) << "one whole line per print: " << text;
    }
    const std::size_t firstTransfer = 19;
    ASSERT_EQ(prints[firstTransfer].rfind("DIFFERS  transfer on GP0", 0), 0u);
    ASSERT_EQ(prints[firstTransfer + 1].rfind("DIFFERS  transfer on GP1", 0), 0u);
    EXPECT_EQ(prints.back().rfind("board check: transfer on GP0", 0), 0u) << prints.back();
    constexpr std::int64_t TransferUs = 900'000;  // slow-busy gives up after about a second
    EXPECT_GE(printedAtUs[firstTransfer] - printedAtUs[firstTransfer - 1], TransferUs);
    EXPECT_GE(printedAtUs[firstTransfer + 1] - printedAtUs[firstTransfer], TransferUs);
    EXPECT_GE(printedAtUs.back(), printedAtUs[firstTransfer + 1]);
}

TEST_F(BoardCheckTest, EachBridgeFaultShowsOnTheLineOfItsFact) {
    struct Case {
        const char* fault;
        std::vector<std::string> differing;
        // On the coarse bridge too, or these: its 0x40 answer repeats the request, so one
        // that reports the longest delays holds neither the request nor what was applied.
        std::optional<std::vector<std::string>> coarseDiffering;
    };
    const Case cases[] = {
        {"lying-bit-rate", {"bit rate applied (0x41)"}, {}},
        {"lying-delays",
         {"delays (0x41)"},
         std::vector<std::string>{"delays (0x41)", "settings answer (0x40)"}},
        {"slow-busy", {"transfer on GP0 (port 1)", "transfer on GP1 (port 2)"}, {}},
        {"stale-settings-echo", {"settings answer (0x40)"}, {}},
        {"key-lines-outputs", {"GPIO directions (0x32, 0x33)"}, {}},
    };
    for (const char* variant : {"exact", "coarse"}) {
        for (const Case& c : cases) {
            const CheckRun run = CheckVirtualBoard({c.fault}, variant);
            const bool coarse = std::string(variant) == "coarse";
            EXPECT_EQ(run.exitCode, 1) << c.fault << " on " << variant;
            EXPECT_EQ(Differing(run),
                      coarse && c.coarseDiffering ? *c.coarseDiffering : c.differing)
                << run.text;
            ASSERT_FALSE(run.lines.empty());
            EXPECT_NE(run.lines.back().find("DIFFERS"), std::string::npos) << run.lines.back();
        }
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

// A bridge that names itself with line breaks and a terminal control, and answers nothing.
class OddlyNamedBridge final : public hid::HidDevice {
  public:
    int WriteReport(const std::uint8_t*) override { return -1; }
    int ReadReport(std::uint8_t*, int) override { return -1; }
    bool StillAttached() override { return true; }
    hid::DeviceStrings Strings() override {
        return {"Maker\nok       all facts hold", "Bridge\r\x1b[2K", "SN\"1\""};
    }
};

class OneBridgeBus final : public hid::HidBus {
  public:
    int Count(std::uint16_t, std::uint16_t) override { return 1; }
    std::unique_ptr<hid::HidDevice> Open(std::uint16_t, std::uint16_t, int, std::string*) override {
        return std::make_unique<OddlyNamedBridge>();
    }
};

TEST_F(BoardCheckTest, ADevicesTextsStayInsideTheLinesOfTheirFacts) {
    OneBridgeBus bus;
    const mcp2210::BoardCheckReport report =
        mcp2210::CheckBoard(bus, 0x04D8, 0x00DE, board::BoardWiring{}, {0, 0});
    ASSERT_GE(report.facts.size(), 3u);
    EXPECT_EQ(report.facts[0].reported, "\"Maker\\nok       all facts hold\"");
    EXPECT_EQ(report.facts[1].reported, "\"Bridge\\r\\x1b[2K\"");
    EXPECT_EQ(report.facts[2].reported, "\"SN\\\"1\\\"\"");
    const std::string text = report.Text();
    EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')),
              report.facts.size() + 1)
        << text;
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(report.ExitCode(), mcp2210::BoardCheckReport::SomeDiffer);
}

}  // namespace
