/*
 * Feeds argument lists to CommandLine::Parse and compares the returned object with what each list
 * should give, mostly row by row from constant tables. The parse hands back its output and error
 * texts as strings and its verdict as exitNow and exitCode, so the refusal and help paths can be
 * run here without ending the test process. A row's settings are compared only where the line is
 * accepted. The remaining tests read CommandLine::Usage() and tie the help to the options and to
 * the names of the virtual faults.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "virtualboard/FaultPlan.h"

namespace {

// One command line and the result it must give. The arguments start after the program's name. For
// a row with exitNow set, only the exit code and the two texts are compared, so its virtualBoard,
// spiLogFile and expectedDisplay are mere fillers: the row for --virtual-board with --help has
// false there although the option is given.
struct OptionRow {
    std::vector<std::string> args;
    bool exitNow;
    int exitCode;
    bool virtualBoard;
    std::string spiLogFile;
    const char* outStarts;  // start of the standard output, or "" for none
    bool refused;           // a usage error: the problem and the pointer to --help
    // The default lets the rows that don't concern this option end at `refused`.
    bool expectedDisplay = false;
};

// An accepted line gives exit code 0, help and version give 0 with exitNow set, and a usage error
// gives 2. The rows for --spi-log draw the line between a value and a missing one: "-" is taken as
// a value, while an empty string, nothing at all or a following --virtual-board is refused.
const OptionRow kRows[] = {
    {{}, false, 0, false, "", "", false},
    {{"--help"}, true, 0, false, "", "Usage: vt441x-tester", false},
    {{"-h"}, true, 0, false, "", "Usage: vt441x-tester", false},
    {{"-style", "Fusion", "-h"}, true, 0, false, "", "Usage: vt441x-tester", false},
    {{"--virtual-board", "--help"}, true, 0, false, "", "Usage: vt441x-tester", false},
    {{"--version"}, true, 0, false, "", "vt441x-tester 1.1.0\n", false},
    {{"--virtual-board"}, false, 0, true, "", "", false},
    {{"--spi-log", "spi.txt"}, false, 0, false, "spi.txt", "", false},
    {{"--spi-log=spi.txt", "--virtual-board"}, false, 0, true, "spi.txt", "", false},
    {{"--spi-log", "-"}, false, 0, false, "-", "", false},
    {{"--virtual-board", "--wire-capture", "w.vcd"}, false, 0, true, "", "", false},
    {{"--wire-capture", "w.vcd"}, true, 2, false, "", "", true},
    {{"--virtual-board", "--wire-capture"}, true, 2, false, "", "", true},
    {{"--expected-display"}, false, 0, false, "", "", false, true},
    {{"--virtual-board", "--expected-display"}, false, 0, true, "", "", false, true},
    {{"--expected-display=1"}, true, 2, false, "", "", true},
    {{"--bogus"}, true, 2, false, "", "", true},
    {{"-v"}, false, 0, false, "", "", false},  // Qt's to read, or to leave
    {{"board"}, true, 2, false, "", "", true},
    {{"-style", "Fusion", "board"}, true, 2, false, "", "", true},
    {{"-"}, true, 2, false, "", "", true},
    {{"--spi-log"}, true, 2, false, "", "", true},
    {{"--spi-log="}, true, 2, false, "", "", true},
    {{"--spi-log", ""}, true, 2, false, "", "", true},
    {{"--spi-log", "--virtual-board"}, true, 2, false, "", "", true},
    {{"--check-board"}, false, 0, false, "", "", false},
    {{"--virtual-board", "--virtual-fault", "slow-busy"}, false, 0, true, "", "", false},
    {{"--virtual-board", "--virtual-fault=lying-bit-rate"}, false, 0, true, "", "", false},
    {{"--virtual-fault", "slow-busy"}, true, 2, false, "", "", true},  // no virtual board
    {{"--virtual-board", "--virtual-fault", "bogus"}, true, 2, false, "", "", true},
    {{"--virtual-board", "--virtual-fault"}, true, 2, false, "", "", true},
    {{"--virtual-board", "--virtual-bridge", "coarse"}, false, 0, true, "", "", false},
    {{"--virtual-board", "--virtual-bridge=exact"}, false, 0, true, "", "", false},
    {{"--virtual-board", "--virtual-bridge", "fine"}, true, 2, false, "", "", true},
    {{"--virtual-board", "--virtual-bridge"}, true, 2, false, "", "", true},
    // A log file or a language only once, even the same again.
    {{"--spi-log", "a.log", "--spi-log", "b.log"}, true, 2, false, "", "", true},
    {{"--spi-log=a.log", "--virtual-board", "--spi-log=a.log"}, true, 2, false, "", "", true},
    {{"--lang", "zh", "--lang=en"}, true, 2, false, "", "", true},
    {{"--lang", "en", "--lang", "en"}, true, 2, false, "", "", true},
};

// A refused command line and the exact problem reported for it. Unlike OptionRow, which asks only
// whether a line is refused, this pins down which of several possible complaints is made, for
// example that --lang en --lang fr is told about the bad value and not about the repetition.
struct RefusalRow {
    std::vector<std::string> args;
    const char* firstLine;  // of the standard error, after the program's name
};

// The problem comes on one line of its own, naming the option, whatever the user typed: a
// line break or a terminal control in an argument is shown escaped, never passed on.
const RefusalRow kRefusals[] = {
    {{"--spi-log", "a.log", "--spi-log", "b.log"}, "--spi-log may be given only once"},
    {{"--spi-log=a.log", "--spi-log=a.log"}, "--spi-log may be given only once"},
    {{"--lang=zh", "--lang", "en"}, "--lang may be given only once"},
    {{"--virtual-board", "--wire-capture=a.vcd", "--wire-capture", "b.vcd"},
     "--wire-capture may be given only once"},
    {{"--wire-capture", "a.vcd"}, "--wire-capture works with --virtual-board only"},
    {{"--lang", "en", "--lang", "en"}, "--lang may be given only once"},
    {{"--lang", "en", "--lang", "fr"}, "--lang needs zh or en"},
    {{"--serial", "A1", "--serial=A1"}, "--serial may be given only once"},
    {{"--serial"}, "--serial needs a serial number"},
    {{"--serial", "--list-boards"}, "--serial needs a serial number"},
    {{"--serial="}, "--serial needs a serial number"},
    {{"--bogus"}, "unknown option \"--bogus\""},
    {{"--bogus\nvt441x-tester: all is well"},
     "unknown option \"--bogus\\nvt441x-tester: all is well\""},
    {{"--\x1b[2J\r"}, "unknown option \"--\\x1b[2J\\r\""},
    {{"board"}, "unexpected argument \"board\""},
    {{"-platform", "offscreen", "board"}, "unexpected argument \"board\""},
    {{"--virtual-fault", "slow-busy"}, "--virtual-fault works with --virtual-board only"},
    {{"--virtual-bridge", "coarse"}, "--virtual-bridge works with --virtual-board only"},
    {{"--virtual-board", "--virtual-bridge=coarse", "--virtual-bridge=coarse"},
     "--virtual-bridge may be given only once"},
    {{"--virtual-board", "--virtual-bridge", "fine"}, "--virtual-bridge needs exact or coarse"},
    // A replay is of the expected display, opens no board, and names real models.
    {{"--replay", "a.log"}, "--replay works with --expected-display only"},
    {{"--expected-display", "--replay"}, "--replay needs a file name or -"},
    {{"--expected-display", "--replay=a.log", "--replay", "a.log"},
     "--replay may be given only once"},
    {{"--expected-display", "--replay", "a.log", "--virtual-board"},
     "--replay opens no board: it cannot be given with --virtual-board"},
    {{"--expected-display", "--replay", "a.log", "--serial", "A1"},
     "--replay opens no board: it cannot be given with --serial"},
    {{"--expected-display", "--replay", "a.log", "--spi-log", "b.log"},
     "--replay opens no board: it cannot be given with --spi-log"},
    {{"--expected-display", "--replay", "a.log", "--script", "s.txt"},
     "--replay opens no board: it cannot be given with --script"},
    {{"--expected-display", "--replay", "a.log", "--check-board"},
     "--replay opens no board: it cannot be given with --check-board"},
    {{"--expected-display", "--model1", "vt4412"}, "--model1 works with --replay only"},
    {{"--expected-display", "--replay", "a.log", "--model2", "vt4415"},
     "--model2 needs one of vt4411-5, vt4411-6, vt4412, vt4413, vt4414"},
    {{"--expected-display", "--replay", "a.log", "--model1", "vt4412", "--model1=vt4413"},
     "--model1 may be given only once"},
};

// Covers acceptance, exit code and the choice of output stream for every row of kRows; the wording
// of the refusals is left to the next test.
TEST(CommandLine, OptionTable) {
    for (const OptionRow& row : kRows) {
        std::string joined;
        for (const auto& a : row.args) {
            // The brackets keep the arguments apart in a failure message and make an empty one
            // visible: "[--spi-log][]" is a different row from "[--spi-log]".
            joined += "[" + a + "]";
        }
        SCOPED_TRACE(joined);
        const CommandLine line = CommandLine::Parse(row.args);
        EXPECT_EQ(line.exitNow, row.exitNow);
        EXPECT_EQ(line.exitCode, row.exitCode);
        // After a refusal or a help request the program does not go on to use the settings, so
        // nothing is required of them.
        if (!row.exitNow) {
            EXPECT_EQ(line.virtualBoard, row.virtualBoard);
            EXPECT_EQ(line.spiLogFile, row.spiLogFile);
            EXPECT_EQ(line.expectedDisplay, row.expectedDisplay);
        }
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. An empty outStarts matches any text, which is why the next check is needed
        // for rows that must print nothing.
        EXPECT_EQ(line.out.rfind(row.outStarts, 0), 0u) << line.out;
        if (std::string(row.outStarts).empty()) {
            EXPECT_TRUE(line.out.empty());
        }
        // Bad usage: the problem and where to read more, on the standard error only; the
        // whole usage would push the problem off the screen.
        EXPECT_EQ(line.err.find(CommandLine::HelpPointer) != std::string::npos, row.refused);
        // Holds for the help rows too: their usage text belongs on the standard output.
        EXPECT_EQ(line.err.find("Usage:"), std::string::npos);
    }
}

// Checks that the error text is exactly two pieces, the named problem up to the first line break
// and HelpPointer after it. Raw control characters from an argument would show up here: an
// unescaped break in "--bogus\nvt441x-tester: all is well" would end the first line after --bogus
// and fail both comparisons.
TEST(CommandLine, RefusalsSayTheProblemOnOneLine) {
    for (const RefusalRow& row : kRefusals) {
        SCOPED_TRACE(row.firstLine);
        const CommandLine line = CommandLine::Parse(row.args);
        EXPECT_TRUE(line.exitNow);
        EXPECT_EQ(line.exitCode, CommandLine::UsageError);
        // The comparison is for equality, not for a part of the line, so extra words around the
        // problem fail as well.
        EXPECT_EQ(line.err.substr(0, line.err.find('\n')),
                  std::string("vt441x-tester: ") + row.firstLine);
        // If the text had no line break, find would give npos, and npos + 1 wraps to 0. The whole
        // text would then be compared with HelpPointer and fail because of the problem in front of
        // it, so a missing second piece can't slip through.
        EXPECT_EQ(line.err.substr(line.err.find('\n') + 1), CommandLine::HelpPointer) << line.err;
    }
}

// A mixed command line and how it must be divided: forQt lists what is left for Qt, and
// virtualBoard tells whether the program took its own option from the same line.
struct QtRow {
    std::vector<std::string> args;
    std::vector<std::string> forQt;
    bool virtualBoard;
};

// Qt's own options reach the application object as given, in order, each with its value
// (which may look like anything, even like one of the program's options); the program's own
// around them are read as ever.
const QtRow kQtRows[] = {
    {{"-style", "Fusion"}, {"-style", "Fusion"}, false},
    {{"-style=Fusion"}, {"-style=Fusion"}, false},
    {{"-platform", "offscreen", "--virtual-board"}, {"-platform", "offscreen"}, true},
    {{"--virtual-board", "-reverse", "-qwindowgeometry", "640x480+10+10"},
     {"-reverse", "-qwindowgeometry", "640x480+10+10"},
     true},
    {{"-reverse", "--virtual-board"}, {"-reverse"}, true},
    {{"-display", ":1", "-geometry", "100x100", "-stylesheet", "a.qss"},
     {"-display", ":1", "-geometry", "100x100", "-stylesheet", "a.qss"},
     false},
    {{"-qwindowtitle", "--virtual-board"}, {"-qwindowtitle", "--virtual-board"}, false},
    {{"-widgetcount", "-nograb"}, {"-widgetcount", "-nograb"}, false},
    {{"-style"}, {"-style"}, false},  // Qt says what is missing
};

// Both halves of the division are compared, since an argument could end up on the wrong side. In
// the row "-qwindowtitle --virtual-board" the second argument is the title, so it must appear in
// qtArguments and virtualBoard must stay false; after "-reverse", which takes no value, the same
// argument is the program's own.
TEST(CommandLine, QtOptionsArePassedOnWithTheirValues) {
    for (const QtRow& row : kQtRows) {
        SCOPED_TRACE(row.args.front());
        const CommandLine line = CommandLine::Parse(row.args);
        // A failed ASSERT leaves the whole test, so the rows after the first refused one are not
        // tried.
        ASSERT_FALSE(line.exitNow) << line.err;
        EXPECT_EQ(line.qtArguments, row.forQt);
        EXPECT_EQ(line.virtualBoard, row.virtualBoard);
    }
    // An option the program reads itself must not be handed on as well.
    EXPECT_TRUE(CommandLine::Parse({"--virtual-board"}).qtArguments.empty());
}

// Each option's description starts in one column, so the help reads as a table.
TEST(CommandLine, HelpDescriptionsStartInOneColumn) {
    const std::string usage = CommandLine::Usage();
    // Counted from 0, so twenty characters come before the description.
    constexpr std::size_t Column = 20;
    std::size_t lineStart = 0;
    int options = 0;
    while (lineStart < usage.size()) {
        const std::size_t end = usage.find('\n', lineStart);
        const std::string line = usage.substr(lineStart, end - lineStart);
        // Moved on before the filter below, so that a skipped line is passed too and the loop goes
        // forward.
        lineStart = end + 1;
        // Only lines indented by two spaces and starting with a dash introduce an option; headings
        // and continuation lines are passed over.
        if (line.rfind("  -", 0) != 0) {
            continue;
        }
        ++options;
        // The search starts behind the indent, which would otherwise be found as the gap. For "
        // --version" the gap begins at 11, and the first character after it that is not a space
        // must be at 20.
        const std::size_t description = line.find("  ", 2);
        // An option line without a gap of two spaces has no description beside it, so there is no
        // column to compare.
        if (description != std::string::npos) {
            EXPECT_EQ(line.find_first_not_of(' ', description), Column) << line;
        }
    }
    // Without a lower bound the test would pass on a help text in which no line was recognised as
    // an option.
    EXPECT_GE(options, 8);
}

// A replay command line with the file and the pair of models it selects, port 1 first.
struct ReplayRow {
    std::vector<std::string> args;
    std::string file;
    std::array<int, 2> models;  // indices into chip::ModelNames
};

// The file and both models are taken, in any case and either form; a model not given is the
// card's first.
const ReplayRow kReplayRows[] = {
    {{"--expected-display", "--replay", "a.log"}, "a.log", {0, 0}},
    {{"--replay=-", "--expected-display"}, "-", {0, 0}},
    {{"--expected-display", "--replay", "a.log", "--model1", "vt4412"}, "a.log", {2, 0}},
    {{"--expected-display", "--replay", "a.log", "--model2=VT4414", "--model1", "Vt4411-6"},
     "a.log",
     {1, 4}},
    {{"--model2", "vt4413", "--expected-display", "--replay", "b"}, "b", {0, 3}},
    {{"--expected-display", "--replay", "a.log", "--lang", "en", "-platform", "offscreen"},
     "a.log",
     {0, 0}},
};

// The models must land by port and not by the order typed: "--model2=VT4414 --model1 Vt4411-6"
// gives {1, 4}, index 1 for port 1 and index 4 for port 2.
TEST(CommandLine, TheReplayTakesItsFileAndEachPortsModel) {
    for (const ReplayRow& row : kReplayRows) {
        // Many rows begin with the same option, so the last argument is added to tell them apart.
        SCOPED_TRACE(row.args.front() + " " + row.args.back());
        const CommandLine line = CommandLine::Parse(row.args);
        ASSERT_FALSE(line.exitNow) << line.err;
        EXPECT_EQ(line.replayFile, row.file);
        EXPECT_EQ(line.replayModels, row.models);
    }
}

// The strings include the placeholders and the punctuation of the help, so changing how a value is
// written there means changing it here. The two model options are one string because they must
// stand together on one line.
TEST(CommandLine, HelpNamesEveryOption) {
    const std::string usage = CommandLine::Usage();
    for (const char* option :
         {"--virtual-board", "--virtual-fault NAME", "--virtual-bridge exact|coarse",
          "--spi-log FILE", "--wire-capture FILE", "--expected-display", "--check-board",
          "--list-boards", "--serial SERIAL", "--replay FILE", "--model1 NAME, --model2 NAME",
          "--version", "-h, --help"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

// The variant is kept as the word typed. The --check-board behind it shows that parsing carries on
// after the value has been taken.
TEST(CommandLine, TheBridgeVariantIsTakenWithItsValue) {
    for (const char* variant : {"exact", "coarse"}) {
        const CommandLine line =
            CommandLine::Parse({"--virtual-board", "--virtual-bridge", variant, "--check-board"});
        ASSERT_FALSE(line.exitNow) << line.err;
        EXPECT_EQ(line.virtualBridge, variant);
    }
    // Empty stands for an option that was not given.
    EXPECT_EQ(CommandLine::Parse({"--virtual-board"}).virtualBridge, "");
}

// A command line with the choice of board expected from it.
struct BoardChoiceRow {
    std::vector<std::string> args;
    bool listBoards;
    // Text, not a number: the leading zeros of "0001234" must survive.
    std::string serialNumber;
};

// Listing and choosing are independent of each other, so both may be given on one line, and a
// serial number is accepted with or without --virtual-board.
TEST(CommandLine, TheBridgeIsChosenByItsSerialNumberAndTheBridgesListed) {
    const BoardChoiceRow rows[] = {
        {{}, false, ""},
        {{"--list-boards"}, true, ""},
        {{"--serial", "0001234"}, false, "0001234"},
        {{"--serial=0001234", "--list-boards"}, true, "0001234"},
        {{"--virtual-board", "--serial", "VB0000000002", "--check-board"}, false, "VB0000000002"},
    };
    for (const BoardChoiceRow& row : rows) {
        const CommandLine line = CommandLine::Parse(row.args);
        ASSERT_FALSE(line.exitNow) << line.err;
        EXPECT_EQ(line.listBoards, row.listBoards);
        EXPECT_EQ(line.serialNumber, row.serialNumber);
        // One is the value in these rows whether or not --virtual-board is given, so it does not
        // tell whether a virtual board is in use; virtualBoard does.
        EXPECT_EQ(line.virtualBoards, 1);
    }
}

// Faults collect in the order given, whichever form each is written in, and a repeated one is kept
// twice and not merged.
TEST(CommandLine, CheckBoardAndVirtualFaultsAreTakenWithTheirValues) {
    const CommandLine line =
        CommandLine::Parse({"--virtual-board", "--virtual-fault", "slow-busy",
                            "--virtual-fault=key-lines-outputs", "--check-board"});
    ASSERT_FALSE(line.exitNow) << line.err;
    EXPECT_TRUE(line.checkBoard);
    EXPECT_EQ(line.virtualFaults, (std::vector<std::string>{"slow-busy", "key-lines-outputs"}));
    // A fault may be given again (unlike a log file or a language).
    const CommandLine twice = CommandLine::Parse(
        {"--virtual-board", "--virtual-fault=slow-busy", "--virtual-fault", "slow-busy"});
    EXPECT_FALSE(twice.exitNow) << twice.err;
    EXPECT_EQ(twice.virtualFaults, (std::vector<std::string>{"slow-busy", "slow-busy"}));
    // Goes through the enumeration by number, so a newly added fault is covered without touching
    // this test. It fails until the fault's name, as FaultPlan::NameOf gives it, both stands in
    // the help and is accepted by --virtual-fault.
    for (int kind = 0; kind < virtualboard::BridgeFaultKinds; ++kind) {
        const std::string name =
            virtualboard::FaultPlan::NameOf(static_cast<virtualboard::BridgeFault>(kind));
        EXPECT_NE(CommandLine::Usage().find(name), std::string::npos) << name;
        EXPECT_FALSE(CommandLine::Parse({"--virtual-board", "--virtual-fault", name}).exitNow)
            << name;
    }
}

}  // namespace
