#include "app/CommandLine.h"

#include <string_view>

namespace {

constexpr std::string_view SpiLogOption = "--spi-log";
constexpr std::string_view LangOption = "--lang";

CommandLine Exit(int code, std::string out, std::string err) {
    CommandLine line;
    line.exitNow = true;
    line.exitCode = code;
    line.out = std::move(out);
    line.err = std::move(err);
    return line;
}

CommandLine Refuse(const std::string& problem) {
    return Exit(CommandLine::UsageError, {},
                "vt441x-tester: " + problem + "\n\n" + CommandLine::Usage());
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
           "  --spi-log FILE    append every SPI transfer to FILE (- for the standard\n"
           "                    output), one line each: milliseconds since start, chip\n"
           "                    select, bytes sent and received\n"
           "  --lang zh|en      show the window in Chinese or in English, whatever the\n"
           "                    locale says (without it: English for an English locale,\n"
           "                    Chinese for any other)\n"
           "  --expected-display  open a window beside the main one showing what the chips\n"
           "                    should display after the commands sent to them, and the SPI\n"
           "                    traffic with each command in words\n"
           "  --version         print the version and exit\n"
           "  --help            print this help and exit\n";
}

std::string CommandLine::Version() {
    return std::string("vt441x-tester ") + VT_VERSION + "\n";
}

CommandLine CommandLine::Parse(const std::vector<std::string>& args) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help") {
            return Exit(0, Usage(), {});
        }
        if (arg == "--version") {
            return Exit(0, Version(), {});
        }
        if (arg == "--virtual-board") {
            line.virtualBoard = true;
        } else if (arg == "--expected-display") {
            line.expectedDisplay = true;
        } else if (arg == SpiLogOption) {
            // A following option is a forgotten file name, not a file to write over.
            if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0) {
                return Refuse("--spi-log needs a file name");
            }
            line.spiLogFile = args[++i];
        } else if (arg.rfind(std::string(SpiLogOption) + "=", 0) == 0) {
            line.spiLogFile = arg.substr(SpiLogOption.size() + 1);
            if (line.spiLogFile.empty()) {
                return Refuse("--spi-log needs a file name");
            }
        } else if (arg == LangOption || arg.rfind(std::string(LangOption) + "=", 0) == 0) {
            std::string value;
            if (arg.size() > LangOption.size()) {
                value = arg.substr(LangOption.size() + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            }
            if (value != "zh" && value != "en") {
                return Refuse("--lang needs zh or en");
            }
            line.language = value;
        } else {
            return Refuse("unknown option '" + arg + "'");
        }
    }
    return line;
}
