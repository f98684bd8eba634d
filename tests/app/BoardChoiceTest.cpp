// Choosing the bridge by its serial number among several virtual boards: the window, the
// board check and the listing all reach the bridge asked for, and only that one, also when
// the monitor reconnects after an unplug.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/BoardCheckCommand.h"
#include "app/BoardListCommand.h"
#include "app/main_form.h"
#include "bus/Unit1.h"
#include "card/testCard.h"
#include "tests/app/ScriptRun.h"
#include "tests/app/StackFixture.h"
#include "tests/support/VirtualClock.h"

namespace {

// Drives the window, a script, the board check and the listing against a simulated bus that holds
// two boards by default, then finds out which board was reached. Each test starts from this
// function's options; the listing cases replace the board count afterwards. Window and script
// tests write a register, then compare the chips of both boards and look for traffic in the other
// board's wire log. Check and listing tests capture the printed text and look for serial numbers
// in it. With an empty serial number, the window, script and check cases expect board 1.
CommandLine TwoBoards(std::string serial) {
    CommandLine options = VirtualBoardOptions();
    options.virtualBoards = 2;
    options.serialNumber = std::move(serial);
    return options;
}

// A final line break adds no empty entry, since std::getline finds nothing after it: "a\nb\n"
// gives {"a", "b"}, and empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

struct Listing {
    int status = -1;
    std::string out;
    std::string told;
};

// Keeps the texts of the two printers apart, so that a case can require a message in one and
// nothing but the table in the other. Text is appended, so the number of prints makes no
// difference.
Listing ListBoards(const CommandLine& options) {
    Listing listing;
    listing.status = RunBoardList(
        options, [&listing](const std::string& text) { listing.out += text; },
        [&listing](const std::string& text) { listing.told += text; });
    return listing;
}

struct Choice {
    std::string serial;   // asked for; empty: none
    // Counted from 1. Only 1 and 2 fit, because the tests take board 2 as the other one when this
    // is 1, and board 1 otherwise.
    int boardWritten;     // the board whose chip the window's write reaches
    std::string checked;  // the serial number the board check finds
};

// GoogleTest finds this overload through the argument's type and names the case with it in failure
// messages, instead of dumping its bytes.
void PrintTo(const Choice& c, std::ostream* out) {
    *out << "serial \"" << c.serial << "\"";
}

class SerialChoice : public StackTest, public ::testing::WithParamInterface<Choice> {};

TEST_P(SerialChoice, TheWindowsWriteReachesTheChosenBoardOnly) {
    const Choice& choice = GetParam();
    Build(TwoBoards(choice.serial));
    PollOnce(60);
    ASSERT_TRUE(form->Connected);
    form->Card1->WriteRegister(0x1b, 0x27);
    const int other = choice.boardWritten == 1 ? 2 : 1;
    EXPECT_EQ(stack->BoardNumbered(choice.boardWritten)->Snapshot(1).registers[0x1b], 0x27);
    EXPECT_NE(stack->BoardNumbered(other)->Snapshot(1).registers[0x1b], 0x27);
    // Stricter than the register comparison: an empty log also rules out reads and writes of other
    // registers on the board that was not chosen.
    EXPECT_TRUE(stack->BoardNumbered(other)->WireLog().Records().empty());
}

TEST_P(SerialChoice, TheBoardCheckLooksAtTheChosenBoard) {
    const Choice& choice = GetParam();
    CommandLine options = TwoBoards(choice.serial);
    options.checkBoard = true;
    std::string text;
    // Both printers feed one text, so a failed check shows its reason together with the facts
    // printed before it.
    EXPECT_EQ(RunBoardCheck(
                  options, [&text](const std::string& line) { text += line; },
                  [&text](const std::string& line) { text += line; }),
              0)
        << text;
    EXPECT_NE(
        text.find("serial number: expected present; the bridge reports \"" + choice.checked + "\""),
        std::string::npos)
        << text;
}

// GoogleTest rejects an empty test name, so the case without a serial number needs a word of its
// own.
std::string ChoiceName(const ::testing::TestParamInfo<Choice>& info) {
    return info.param.serial.empty() ? std::string("NoSerialNumber") : info.param.serial;
}

// GoogleTest pairs the cases with the suite when it registers tests, so the TEST_P below this
// point runs with all three choices too.
INSTANTIATE_TEST_SUITE_P(BoardChoiceTest, SerialChoice,
                         ::testing::Values(Choice{"", 1, "VB0000000001"},
                                           Choice{"VB0000000001", 1, "VB0000000001"},
                                           Choice{"VB0000000002", 2, "VB0000000002"}),
                         ChoiceName);

// Uses a bridge stack of its own without building the window, and writes through card 2, where the
// window's test writes through card 1.
TEST_P(SerialChoice, AScriptsWriteReachesTheChosenBoardOnly) {
    const Choice& choice = GetParam();
    BridgeStack bridges(TwoBoards(choice.serial), nullptr, virtualboard::Pacing::Accounted);
    std::string printed;
    EXPECT_EQ(RunScriptOn(bridges, "write 2 0x1b 0x27\n", printed), 0) << printed;
    const int other = choice.boardWritten == 1 ? 2 : 1;
    EXPECT_EQ(bridges.BoardNumbered(choice.boardWritten)->Snapshot(2).registers[0x1b], 0x27);
    EXPECT_NE(bridges.BoardNumbered(other)->Snapshot(2).registers[0x1b], 0x27);
    EXPECT_TRUE(bridges.BoardNumbered(other)->WireLog().Records().empty());
}

TEST_F(StackTest, AfterAnUnplugTheMonitorWaitsForTheSameSerialNumber) {
    Build(TwoBoards("VB0000000002"));
    PollOnce(60);
    ASSERT_TRUE(form->Connected);
    stack->BoardNumbered(2)->Unplug();
    // Board 1 stays attached, and is the first bridge now: it must not be taken instead.
    for (int poll = 0; poll < 5; ++poll) {
        PollOnce(50);
        EXPECT_FALSE(form->Connected);
    }
    EXPECT_TRUE(stack->BoardNumbered(1)->WireLog().Records().empty());
    // Board 1 is still attached, yet the count is 0: the stack's bus shows only bridges with the
    // chosen serial number.
    EXPECT_EQ(stack->HidBus().Count(TSpiChannel::BridgeVid, TSpiChannel::BridgePid), 0);
    stack->BoardNumbered(2)->PlugIn();
    PollOnce(50);
    ASSERT_TRUE(form->Connected);
    form->Card2->WriteRegister(0x1b, 0x13);
    EXPECT_EQ(stack->BoardNumbered(2)->Snapshot(2).registers[0x1b], 0x13);
}

// A plain TEST has no fixture, so it installs the virtual clock itself.
TEST(BoardCheckChoice, ASerialNumberNotAttachedIsANoBridgeWithTheSerialNumbersAttached) {
    testsupport::VirtualClock clock;
    testsupport::ScopedVirtualClock useClock{clock};
    CommandLine options = TwoBoards("VB0000000007");
    options.checkBoard = true;
    std::string text;
    std::string error;
    EXPECT_EQ(RunBoardCheck(
                  options, [&text](const std::string& line) { text += line; },
                  [&error](const std::string& line) { error += line; }),
              2);
    EXPECT_EQ(text, "");  // the reason goes to the standard error
    text = error;
    EXPECT_NE(text.find("no bridge 04d8:00de with serial number \"VB0000000007\" is attached "
                        "(attached: \"VB0000000001\" \"VB0000000002\"; --list-boards lists "
                        "them)"),
              std::string::npos)
        << text;
}

struct ListCase {
    const char* name;
    int boards;
    std::string serial;
    std::vector<std::string> lines;  // after the heading
    std::string told;
};

void PrintTo(const ListCase& c, std::ostream* out) {
    *out << c.boards << " boards, serial \"" << c.serial << "\"";
}

class BoardListing : public ::testing::TestWithParam<ListCase> {
  protected:
    testsupport::VirtualClock clock;
    // Declared after the clock it refers to, so that it is destroyed first.
    testsupport::ScopedVirtualClock useClock{clock};
};

TEST_P(BoardListing, ListsEachBridgeOnTheBusTheOptionsChoose) {
    const ListCase& c = GetParam();
    CommandLine options = TwoBoards(c.serial);
    options.virtualBoards = c.boards;
    options.listBoards = true;
    const Listing listing = ListBoards(options);
    EXPECT_EQ(listing.status, 0);
    // The heading is expected in every case, even when no bridge matches and the table has no
    // rows.
    std::vector<std::string> expected{"index\tserial\tproduct\tpath\topens"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(Lines(listing.out), expected);
    EXPECT_EQ(listing.told, c.told);
}

// Whole lines are compared, so this must equal the product text the virtual board reports,
// character for character.
const std::string Product = "MCP2210 USB-SPI bridge (virtual board)";

// The index counts the bridges listed, not the boards: board 2 has index 1 among both, but index 0
// when chosen by serial number, while its path stays virtual:2. A serial number that is not
// attached still gives status 0, with the reason on the second printer.
INSTANTIATE_TEST_SUITE_P(
    BoardChoiceTest, BoardListing,
    ::testing::Values(
        ListCase{"OneBoard", 1, "", {"0\tVB0000000001\t" + Product + "\tvirtual:1\tyes"}, ""},
        ListCase{"TwoBoards",
                 2,
                 "",
                 {"0\tVB0000000001\t" + Product + "\tvirtual:1\tyes",
                  "1\tVB0000000002\t" + Product + "\tvirtual:2\tyes"},
                 ""},
        ListCase{"TheSecondBySerialNumber",
                 2,
                 "VB0000000002",
                 {"0\tVB0000000002\t" + Product + "\tvirtual:2\tyes"},
                 ""},
        ListCase{"ASerialNumberNotAttached",
                 2,
                 "VB0000000003",
                 {},
                 "no bridge 04d8:00de with serial number \"VB0000000003\" is attached "
                 "(attached: \"VB0000000001\" \"VB0000000002\"; --list-boards lists them)\n"}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

}  // namespace
