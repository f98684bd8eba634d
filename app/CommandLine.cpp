/*
 * Turns the argument list into a CommandLine value that holds either the options of a run or a
 * text and an exit status to finish with at once. Parse goes through the arguments once, trying
 * the program's own options before Qt's and refusing what is left over. Helpers that take the
 * index by reference move it past a value they use up, so the loop does not read that value as an
 * option. Rules that join two options wait until the loop is done, which makes the order of the
 * options irrelevant to them. The first problem met ends the parse.
 */
#include "app/CommandLine.h"

#include <iterator>
#include <string_view>
#include <utility>

#include "platform/QuotedText.h"
#include "virtualboard/BridgeVariant.h"
#include "virtualboard/FaultPlan.h"

namespace {

constexpr std::string_view SpiLogOption = "--spi-log";
constexpr std::string_view LangOption = "--lang";
constexpr std::string_view WireCaptureOption = "--wire-capture";
constexpr std::string_view VirtualFaultOption = "--virtual-fault";
constexpr std::string_view VirtualBridgeOption = "--virtual-bridge";
constexpr std::string_view SerialOption = "--serial";
constexpr std::string_view RecordOption = "--record";
constexpr std::string_view ScriptOption = "--script";
constexpr std::string_view ReplayOption = "--replay";

// The models' names on the command line, in chip::ModelNames' order.
constexpr std::string_view ModelOptionNames[] = {"vt4411-5", "vt4411-6", "vt4412", "vt4413",
                                                 "vt4414"};
// Shown both when a model's value is missing and when its name is unknown. It repeats the names of
// the table above, so the two have to change together.
constexpr const char* ModelNeeds = "one of vt4411-5, vt4411-6, vt4412, vt4413, vt4414";

// The value of an option given as "--option VALUE" or "--option=VALUE" at args[i]; moves i
// past a separate value. False when args[i] is not this option; `value` stays empty when it
// has none (a following option is a forgotten value, not the value).
bool OptionValue(const std::vector<std::string>& args, std::size_t& i, std::string_view option,
                 std::string& value) {
    const std::string& arg = args[i];
    if (arg == option) {
        // In "--spi-log --json" the value stays empty and i stays put. A single dash does not stop
        // a value, so "--spi-log -" gives "-", and "--spi-log -h" takes "-h" as the file name.
        if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1].rfind("--", 0) != 0) {
            value = args[++i];
        }
        return true;
    }
    // The length test makes the index of the '=' valid. "--script=run.txt" gives "run.txt", while
    // "--scripted" is no match because an 'e' stands where the '=' should be. After an '=' the
    // value may begin with "--", and "--script=" counts as the option with no value.
    if (arg.size() > option.size() && arg.compare(0, option.size(), option) == 0 &&
        arg[option.size()] == '=') {
        value = arg.substr(option.size() + 1);
        return true;
    }
    return false;
}

std::string FaultNames() {
    std::string names;
    // Casting each number below BridgeFaultKinds relies on the faults being numbered from 0
    // without gaps.
    for (int kind = 0; kind < virtualboard::BridgeFaultKinds; ++kind) {
        names += std::string(names.empty() ? "" : ", ") +
                 virtualboard::FaultPlan::NameOf(static_cast<virtualboard::BridgeFault>(kind));
    }
    return names;
}

CommandLine Exit(int code, std::string out, std::string err) {
    // Starts from a fresh CommandLine, so options read before the help request or the problem do
    // not reach the result.
    CommandLine line;
    line.exitNow = true;
    line.exitCode = code;
    line.out = std::move(out);
    line.err = std::move(err);
    return line;
}

// An option that takes one value given a second time, whatever the value: two log files or
// two languages asked for at once are a mistake to point out, not a choice to make silently.
std::string GivenTwice(std::string_view option) {
    return std::string(option) + " may be given only once";
}

// The options that take one value, a text of the user's own, once only.
struct OnceOnly {
    std::string_view option;
    const char* needs;  // what the value is, when it is missing
    // A pointer to member lets one loop serve every entry: Parse writes to line.*(once->field). An
    // empty field means "not given yet", which is why an empty value has to be refused and not
    // stored.
    std::string CommandLine::*field;
};
// The model names are stored as typed; ReadModels checks them after the loop, when it is known
// whether --replay was given.
constexpr OnceOnly OnceOnlyOptions[] = {
    {SpiLogOption, "a file name", &CommandLine::spiLogFile},
    {WireCaptureOption, "a file name", &CommandLine::wireCaptureFile},
    {SerialOption, "a serial number", &CommandLine::serialNumber},
    {RecordOption, "a file name", &CommandLine::recordFile},
    {ScriptOption, "a file name or -", &CommandLine::scriptFile},
    {ReplayOption, "a file name or -", &CommandLine::replayFile},
    {"--model1", ModelNeeds, &CommandLine::model1Name},
    {"--model2", ModelNeeds, &CommandLine::model2Name},
};

// A replay opens no board: the options that act on one do not go with it.
std::string ReplayConflict(const CommandLine& line) {
    // --virtual-fault, --virtual-bridge and --wire-capture need no entry: by the time this runs
    // Parse has refused them without --virtual-board, which is listed. --json is covered by
    // --script in the same way.
    const std::pair<bool, const char*> boardOptions[] = {
        {line.virtualBoard, "--virtual-board"},   {!line.scriptFile.empty(), "--script"},
        {line.checkBoard, "--check-board"},       {line.listBoards, "--list-boards"},
        {!line.serialNumber.empty(), "--serial"}, {!line.spiLogFile.empty(), "--spi-log"},
        {!line.recordFile.empty(), "--record"},
    };
    // The first match in the table's order is named, not the first on the command line: with
    // "--record a --virtual-board" the message names --virtual-board.
    for (const auto& [given, option] : boardOptions) {
        if (given) {
            return std::string("--replay opens no board: it cannot be given with ") + option;
        }
    }
    return {};
}

// The replay's models from --model1 and --model2; a refusal's problem, or empty.
std::string ReadModels(CommandLine& line) {
    const std::pair<const std::string*, const char*> given[] = {{&line.model1Name, "--model1"},
                                                                {&line.model2Name, "--model2"}};
    for (std::size_t port = 0; port < 2; ++port) {
        const auto& [name, option] = given[port];
        // Not given: the port keeps the model that replayModels started with.
        if (name->empty()) {
            continue;
        }
        // Comes before the look at the name, so a misspelt model without --replay is answered with
        // the missing --replay.
        if (line.replayFile.empty()) {
            return std::string(option) + " works with --replay only";
        }
        const int model = CommandLine::ModelNamed(*name);
        if (model < 0) {
            return std::string(option) + " needs " + ModelNeeds;
        }
        // The stored number is the position in ModelOptionNames: "--model2 vt4412" puts 2 in
        // replayModels[1].
        line.replayModels[port] = model;
    }
    return {};
}

// The once-only option at args[i] with its value, or null when it is none of them.
const OnceOnly* OnceOnlyOption(const std::vector<std::string>& args, std::size_t& i,
                               std::string& value) {
    for (const OnceOnly& once : OnceOnlyOptions) {
        // OptionValue accepts the whole name only, so the order of the table cannot change which
        // entry matches. The returned pointer stays valid because the table lasts as long as the
        // program.
        if (OptionValue(args, i, once.option, value)) {
            return &once;
        }
    }
    return nullptr;
}

// One line for the problem, one for where to read more: the whole usage would push the
// problem itself off a small terminal.
CommandLine Refuse(const std::string& problem) {
    return Exit(CommandLine::UsageError, {},
                "vt441x-tester: " + problem + "\n" + CommandLine::HelpPointer);
}

// Qt's own options that take the next argument as their value (QGuiApplication's, the X11
// platform's and QApplication's); every other single-dash option is a switch for Qt.
constexpr std::string_view QtOptionsWithValue[] = {"-platform",      "-platformpluginpath",
                                                   "-platformtheme", "-plugin",
                                                   "-qmljsdebugger", "-qwindowgeometry",
                                                   "-geometry",      "-qwindowicon",
                                                   "-icon",          "-qwindowtitle",
                                                   "-title",         "-session",
                                                   "-display",       "-name",
                                                   "-visual",        "-style",
                                                   "-stylesheet"};

// A single-dash argument at args[i] other than "-" itself is left for the application object:
// appended to `passed` with its value (moving i past it) when the option takes one.
bool PassToQt(const std::vector<std::string>& args, std::size_t& i,
              std::vector<std::string>& passed) {
    const std::string& arg = args[i];
    // Leaves an empty argument, a lone "-" and anything with two dashes to Parse, which refuses
    // them. "-h" does not get this far, as Parse answers it first.
    if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-') {
        return false;
    }
    passed.push_back(arg);
    for (std::string_view option : QtOptionsWithValue) {
        // The value is taken whatever it looks like: "-style --json" passes both on, and --json is
        // then not seen as the program's option. An option at the end of the line is passed
        // without a value. "-style=fusion" equals no entry and goes on as the one argument it is.
        if (arg == option && i + 1 < args.size()) {
            passed.push_back(args[++i]);
            break;
        }
    }
    return true;
}

}  // namespace

// The text is written out by hand, fault and model names included. A name added to the tables, or
// a changed default, has to be entered here too.
std::string CommandLine::Usage() {
    return "Usage: vt441x-tester [OPTION]...\n"
           "Tries out VT441x LED-display driver chips through an MCP2210 USB-SPI interface\n"
           "board, or through a simulated board.\n"
           "\n"
           "Options:\n"
           "  --virtual-board   use the simulated interface board (two chips, drawn in a\n"
           "                    window of their own) instead of a board on USB\n"
           "  --virtual-fault NAME\n"
           "                    with --virtual-board: make its bridge differ from the real\n"
           "                    part (may be given more than once); NAME is one of\n"
           "                    lying-bit-rate, lying-delays, slow-busy,\n"
           "                    stale-settings-echo, key-lines-outputs, or the other answer\n"
           "                    to a question about the part: chip-settings-while-busy,\n"
           "                    bus-kept, idle-poll-starts, zero-transaction-refused,\n"
           "                    unread-answer-kept\n"
           "  --virtual-bridge exact|coarse\n"
           "                    with --virtual-board: its bridge applies every division of\n"
           "                    12 MHz and answers 0x40 with what it applied (exact, the\n"
           "                    default), or applies rates from a coarser set and answers\n"
           "                    0x40 with the request (coarse); may be given once\n"
           "  --spi-log FILE    append every SPI transfer to FILE (- for the standard\n"
           "                    output), one line each: milliseconds since start, chip\n"
           "                    select, bytes sent and received; may be given once\n"
           "  --record FILE     write each register write sent and each demonstration\n"
           "                    started and stopped in the window to FILE as script lines\n"
           "                    (each after a comment with its time and a sleep for the\n"
           "                    time since the one before), so --script can play them\n"
           "                    again; may be given once\n"
           "  --lang zh|en      show the window in Chinese or in English, whatever the\n"
           "                    locale says (without it: English for an English locale,\n"
           "                    Chinese for any other); may be given once\n"
           "  --expected-display\n"
           "                    open a window beside the main one showing what the chips\n"
           "                    should display after the commands sent to them, and the SPI\n"
           "                    traffic with each command in words\n"
           "  --replay FILE     with --expected-display: open no board, read the SPI log\n"
           "                    FILE (as --spi-log writes it; - for the standard input)\n"
           "                    and show that window stepping through its transfers; a\n"
           "                    line that cannot be read is named as FILE:LINE: why and\n"
           "                    the program exits with 2; may be given once\n"
           "  --model1 NAME, --model2 NAME\n"
           "                    with --replay: the model of the chip on port 1 or 2, which\n"
           "                    the file does not record: vt4411-5, vt4411-6, vt4412,\n"
           "                    vt4413 or vt4414 (default vt4411-5, as the card starts);\n"
           "                    each may be given once\n"
           "  --wire-capture FILE\n"
           "                    with --virtual-board: write its SPI wire (chip selects,\n"
           "                    clock, data out and in) to FILE as a value change dump\n"
           "                    (VCD) for a logic analyser's software; may be given once\n"
           "  --check-board     open the first bridge (or --serial's), check every fact the\n"
           "                    program relies on (one line each as soon as it is found: ok\n"
           "                    or DIFFERS, what is expected, what the bridge reports),\n"
           "                    print a summary and exit; writes nothing to the bridge's\n"
           "                    non-volatile memory\n"
           "  --list-boards     list every attached bridge, one line each, its fields\n"
           "                    parted by tabs: index, serial number, product string,\n"
           "                    device path, and whether it can be opened (yes, or no and\n"
           "                    why), then exit; with --serial only that bridge\n"
           "  --serial SERIAL   use the bridge with this serial number instead of the first\n"
           "                    one attached: for the window (also when it reconnects after\n"
           "                    an unplug), --check-board, --script and --list-boards; may\n"
           "                    be given once\n"
           "  --script FILE     run the commands of FILE on the board without opening any\n"
           "                    window, one line of output each, and exit (- reads them\n"
           "                    from the standard input and runs each line as it arrives;\n"
           "                    see the manual page for the commands); may be given once\n"
           "  --json            with --script: each line of output a JSON object\n"
           "  --version         print the version and exit\n"
           "  -h, --help        print this help and exit\n"
           "\n"
           "Qt's own options (-style NAME, -platform NAME, -reverse, -qwindowgeometry\n"
           "GEOMETRY, -display DISPLAY ...) are passed on to Qt.\n"
           "\n"
           "Exit status of --check-board: 0 every fact holds, 1 at least one DIFFERS,\n"
           "2 no bridge could be opened (the reason and what to do, on the standard error).\n"
           "Exit status of --list-boards: 0 when the bus could be scanned (also with no\n"
           "bridge attached), 2 when it could not.\n"
           "Exit status of --script: 0 every line ran and every expect held, 1 an expect\n"
           "failed or the board was lost (the line and why are printed), 2 a line does not\n"
           "parse (nothing is sent) or no bridge could be opened, 130 after Ctrl+C.\n"
           "Exit status of --replay: 0 after the window's close, 2 when FILE cannot be\n"
           "read or has a line that is not a line of the SPI log (no window opens).\n"
           "A usage error exits with 2, and so does the window when no display can be\n"
           "opened. So do --check-board, --version and --help when the standard output\n"
           "cannot be written, saying why on the standard error.\n";
}

// Gives the position in ModelOptionNames, or -1 for an unknown name. Capitals are accepted:
// "VT4412" is compared as "vt4412" and gives 2.
int CommandLine::ModelNamed(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) {
        // Changes the letters A to Z only, so the result does not depend on the locale, and digits
        // and the dash stay as they are.
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (std::size_t i = 0; i < std::size(ModelOptionNames); ++i) {
        if (lower == ModelOptionNames[i]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string CommandLine::Version() {
    return std::string("vt441x-tester ") + VT_VERSION + "\n";
}

// `args` must not contain the program's own name: the element at index 0 is already read as an
// option, and a plain word there is refused.
CommandLine CommandLine::Parse(const std::vector<std::string>& args) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Answered as soon as it is reached, before the checks after the loop. "--json --help"
        // therefore prints the help, whereas "--bogus --help" is refused at its first argument.
        if (arg == "--help" || arg == "-h") {
            return Exit(0, Usage(), {});
        }
        if (arg == "--version") {
            return Exit(0, Version(), {});
        }
        // A new string for each argument. OptionValue leaves it alone when the value is missing,
        // so a string kept from an earlier option would pass for the forgotten value.
        std::string value;
        if (arg == "--virtual-board") {
            line.virtualBoard = true;
        } else if (arg == "--expected-display") {
            line.expectedDisplay = true;
        } else if (arg == "--check-board") {
            line.checkBoard = true;
        } else if (arg == "--list-boards") {
            line.listBoards = true;
        } else if (const OnceOnly* once = OnceOnlyOption(args, i, value)) {
            // Tested before the repeat below: "--spi-log a --spi-log" is told that a file name is
            // needed, not that the option was given twice.
            if (value.empty()) {
                return Refuse(std::string(once->option) + " needs " + once->needs);
            }
            std::string& field = line.*(once->field);
            if (!field.empty()) {
                return Refuse(GivenTwice(once->option));
            }
            field = value;
        } else if (arg == "--json") {
            line.json = true;
        } else if (OptionValue(args, i, VirtualFaultOption, value)) {
            // The name is checked here, while the user can still be told; BridgeStack looks it up
            // again and passes over a name it does not find.
            if (!virtualboard::FaultPlan::BridgeFaultNamed(value)) {
                return Refuse("--virtual-fault needs one of " + FaultNames());
            }
            // There is no test for a repeat: the option may be given several times, and the names
            // are kept in the order they came.
            line.virtualFaults.push_back(value);
        } else if (OptionValue(args, i, VirtualBridgeOption, value)) {
            // An unknown name is refused before the repeat is looked at, so the field holds
            // accepted names only.
            if (!virtualboard::BridgeVariantNamed(value)) {
                return Refuse("--virtual-bridge needs exact or coarse");
            }
            if (!line.virtualBridge.empty()) {
                return Refuse(GivenTwice(VirtualBridgeOption));
            }
            line.virtualBridge = value;
        } else if (OptionValue(args, i, LangOption, value)) {
            // Compared exactly, so "EN" is refused. This also catches a missing value, which
            // leaves `value` empty.
            if (value != "zh" && value != "en") {
                return Refuse("--lang needs zh or en");
            }
            if (!line.language.empty()) {
                return Refuse(GivenTwice(LangOption));
            }
            line.language = value;
        } else if (PassToQt(args, i, line.qtArguments)) {
            // Qt's own (-style, -platform, -reverse ...): the application object reads them.
        } else if (arg.rfind("--", 0) == 0) {
            // Also reached by a switch with a value, such as "--json=1", since switches are
            // compared whole.
            return Refuse("unknown option " + platform::QuotedText(arg));
        } else {
            // Plain words, a lone "-" and an empty argument end here; the program takes no
            // arguments besides options.
            return Refuse("unexpected argument " + platform::QuotedText(arg));
        }
    }
    // From here on all arguments are read, so "--json --script x" and "--script x --json" are
    // treated alike. Only the first rule broken is reported: "--json --wire-capture x" gets the
    // message about --json.
    if (line.json && line.scriptFile.empty()) {
        return Refuse("--json works with --script only");
    }
    if (!line.scriptFile.empty() && line.checkBoard) {
        return Refuse("--script and --check-board cannot be given together");
    }
    if (!line.virtualFaults.empty() && !line.virtualBoard) {
        return Refuse("--virtual-fault works with --virtual-board only");
    }
    if (!line.wireCaptureFile.empty() && !line.virtualBoard) {
        return Refuse("--wire-capture works with --virtual-board only");
    }
    if (!line.virtualBridge.empty() && !line.virtualBoard) {
        return Refuse("--virtual-bridge works with --virtual-board only");
    }
    if (!line.replayFile.empty()) {
        // Tested before the conflicts, so "--replay x --virtual-board" is first told about the
        // absent --expected-display.
        if (!line.expectedDisplay) {
            return Refuse("--replay works with --expected-display only");
        }
        if (const std::string conflict = ReplayConflict(line); !conflict.empty()) {
            return Refuse(conflict);
        }
    }
    // Runs without --replay as well, because refusing --model1 and --model2 in that case is part
    // of its work. It also fills in line.replayModels, so it has to come before the return.
    if (const std::string problem = ReadModels(line); !problem.empty()) {
        return Refuse(problem);
    }
    return line;
}
