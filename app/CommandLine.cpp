#include "app/CommandLine.h"

#include <optional>

#include <string_view>

#include "platform/QuotedText.h"
#include "virtualboard/BridgeVariant.h"
#include "virtualboard/FaultPlan.h"

namespace {

constexpr std::string_view SpiLogOption = "--spi-log";
constexpr std::string_view LangOption = "--lang";
constexpr std::string_view WireCaptureOption = "--wire-capture";
constexpr std::string_view VirtualFaultOption = "--virtual-fault";
constexpr std::string_view VirtualBridgeOption = "--virtual-bridge";

// The value of an option given as "--option VALUE" or "--option=VALUE" at args[i]; moves i
// past a separate value. False when args[i] is not this option; `value` stays empty when it
// has none (a following option is a forgotten value, not the value).
bool OptionValue(const std::vector<std::string>& args, std::size_t& i, std::string_view option,
                 std::string& value) {
    const std::string& arg = args[i];
    if (arg == option) {
        if (i + 1 < args.size() && !args[i + 1].empty() && args[i + 1].rfind("--", 0) != 0) {
            value = args[++i];
        }
        return true;
    }
    if (arg.size() > option.size() && arg.compare(0, option.size(), option) == 0 &&
        arg[option.size()] == '=') {
        value = arg.substr(option.size() + 1);
        return true;
    }
    return false;
}

std::string FaultNames() {
    std::string names;
    for (int kind = 0; kind < virtualboard::BridgeFaultKinds; ++kind) {
        names += std::string(names.empty() ? "" : ", ") +
                 virtualboard::FaultPlan::NameOf(static_cast<virtualboard::BridgeFault>(kind));
    }
    return names;
}

CommandLine Exit(int code, std::string out, std::string err) {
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
    if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-') {
        return false;
    }
    passed.push_back(arg);
    for (std::string_view option : QtOptionsWithValue) {
        if (arg == option && i + 1 < args.size()) {
            passed.push_back(args[++i]);
            break;
        }
    }
    return true;
}

// An option's file name into `slot`, once; the refusal when it is empty or given again.
std::optional<CommandLine> TakeFileName(std::string_view option, const std::string& value,
                                        std::string& slot) {
    if (value.empty()) {
        return Refuse(std::string(option) + " needs a file name");
    }
    if (!slot.empty()) {
        return Refuse(GivenTwice(option));
    }
    slot = value;
    return std::nullopt;
}

}  // namespace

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
           "  --lang zh|en      show the window in Chinese or in English, whatever the\n"
           "                    locale says (without it: English for an English locale,\n"
           "                    Chinese for any other); may be given once\n"
           "  --expected-display\n"
           "                    open a window beside the main one showing what the chips\n"
           "                    should display after the commands sent to them, and the SPI\n"
           "                    traffic with each command in words\n"
           "  --wire-capture FILE\n"
           "                    with --virtual-board: write its SPI wire (chip selects,\n"
           "                    clock, data out and in) to FILE as a value change dump\n"
           "                    (VCD) for a logic analyser's software; may be given once\n"
           "  --check-board     open the first bridge, check every fact the program relies\n"
           "                    on (one line each as soon as it is found: ok or DIFFERS,\n"
           "                    what is expected, what the bridge reports), print a summary\n"
           "                    and exit; writes nothing to the bridge's non-volatile memory\n"
           "  --version         print the version and exit\n"
           "  -h, --help        print this help and exit\n"
           "\n"
           "Qt's own options (-style NAME, -platform NAME, -reverse, -qwindowgeometry\n"
           "GEOMETRY, -display DISPLAY ...) are passed on to Qt.\n"
           "\n"
           "Exit status of --check-board: 0 every fact holds, 1 at least one DIFFERS,\n"
           "2 no bridge could be opened (the reason and what to do, on the standard error).\n"
           "A usage error exits with 2, and so does the window when no display can be\n"
           "opened. So do --check-board, --version and --help when the standard output\n"
           "cannot be written, saying why on the standard error.\n";
}

std::string CommandLine::Version() {
    return std::string("vt441x-tester ") + VT_VERSION + "\n";
}

CommandLine CommandLine::Parse(const std::vector<std::string>& args) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            return Exit(0, Usage(), {});
        }
        if (arg == "--version") {
            return Exit(0, Version(), {});
        }
        std::string value;
        if (arg == "--virtual-board") {
            line.virtualBoard = true;
        } else if (arg == "--expected-display") {
            line.expectedDisplay = true;
        } else if (arg == "--check-board") {
            line.checkBoard = true;
        } else if (OptionValue(args, i, VirtualFaultOption, value)) {
            if (!virtualboard::FaultPlan::BridgeFaultNamed(value)) {
                return Refuse("--virtual-fault needs one of " + FaultNames());
            }
            line.virtualFaults.push_back(value);
        } else if (OptionValue(args, i, VirtualBridgeOption, value)) {
            if (!virtualboard::BridgeVariantNamed(value)) {
                return Refuse("--virtual-bridge needs exact or coarse");
            }
            if (!line.virtualBridge.empty()) {
                return Refuse(GivenTwice(VirtualBridgeOption));
            }
            line.virtualBridge = value;
        } else if (OptionValue(args, i, SpiLogOption, value)) {
            if (const auto refused = TakeFileName(SpiLogOption, value, line.spiLogFile)) {
                return *refused;
            }
        } else if (OptionValue(args, i, WireCaptureOption, value)) {
            if (const auto refused = TakeFileName(WireCaptureOption, value, line.wireCaptureFile)) {
                return *refused;
            }
        } else if (OptionValue(args, i, LangOption, value)) {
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
            return Refuse("unknown option " + platform::QuotedText(arg));
        } else {
            return Refuse("unexpected argument " + platform::QuotedText(arg));
        }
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
    return line;
}
