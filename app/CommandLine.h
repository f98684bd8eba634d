#pragma once

#include <array>
#include <string>
#include <vector>

// The program's options, read before anything else starts:
//   --virtual-board   use the simulated interface board instead of a real one
//   --virtual-fault NAME  give the simulated bridge a fault (or --virtual-fault=NAME)
//   --virtual-bridge exact|coarse  which bridge the simulated board has (or
//                     --virtual-bridge=...); once only
//   --spi-log FILE    also append every SPI transfer to FILE (or --spi-log=FILE; "-" is the
//                     standard output); once only
//   --lang zh|en      the window's language, whatever the locale (or --lang=zh|en); once only
//   --expected-display  open the window of what the chips should show
//   --replay FILE     with --expected-display: step through an SPI log file instead of a
//                     board (or --replay=FILE; - is the standard input); once only
//   --model1 NAME, --model2 NAME  with --replay: each port's model (vt4411-5, vt4411-6,
//                     vt4412, vt4413, vt4414; the card's default vt4411-5); once each
//   --wire-capture FILE  with --virtual-board: its SPI wire as a VCD file (or
//                     --wire-capture=FILE); once only
//   --check-board     check the bridge against what the driver relies on, print, exit
//   --record FILE     write what the user does in the window to FILE as a script (or
//                     --record=FILE); once only
//   --list-boards     list the attached bridges, print, exit
//   --serial SERIAL   use the bridge with this serial number instead of the first one (or
//                     --serial=SERIAL); once only
//   --script FILE|-   run a script without the window (- reads it line by line from the
//                     standard input); --json: its output one JSON object a line
//   --version, --help (or -h)
// Single-dash options are Qt's (-style Fusion, -platform offscreen, -reverse ...): they are
// kept, in order and with their values, for the application object.
// Without options the program uses a real board over USB.
struct CommandLine {
    static constexpr int UsageError = 2;
    // The second line of every usage error.
    static constexpr const char* HelpPointer = "Try 'vt441x-tester --help' for more information.\n";

    bool virtualBoard = false;
    std::vector<std::string> virtualFaults;  // names the virtual board knows
    std::string virtualBridge;               // "exact", "coarse", or empty: exact
    std::string spiLogFile;                  // empty: no log file
    std::string language;                    // "zh", "en", or empty: the locale's
    bool expectedDisplay = false;
    std::string replayFile;  // empty: no replay; "-": the standard input
    // With --replay: each port's model, an index into chip::ModelNames (the card's default
    // first). The names as given are kept to tell a second one.
    std::array<int, 2> replayModels{0, 0};
    std::string model1Name;
    std::string model2Name;
    std::string wireCaptureFile;  // empty: none
    bool checkBoard = false;
    std::vector<std::string> qtArguments;  // for QApplication, after the program's name
    bool listBoards = false;
    std::string serialNumber;  // empty: the first bridge attached
    std::string recordFile;    // empty: no recording
    // How many boards the virtual HID bus carries, each with a serial number of its own
    // (virtualboard::VirtualHidBus::FirstSerialNumber, then the next numbers). Not an option:
    // tests that choose between bridges set it.
    int virtualBoards = 1;
    std::string scriptFile;  // empty: no script; "-": the standard input
    bool json = false;

    // Set when the program is to end at once with `exitCode` (help, version, bad usage: an
    // unknown option or argument, a missing or unknown value, --spi-log, --lang, --serial,
    // --record, --script, --wire-capture, --replay, --model1, --model2 or --virtual-bridge given
    // twice, --replay with an option of a board). A text the user
    // gave is quoted in `err` with its control characters escaped.
    bool exitNow = false;
    int exitCode = 0;
    std::string out;  // for the standard output
    std::string err;  // for the standard error

    // `args` are the arguments after the program's name.
    static CommandLine Parse(const std::vector<std::string>& args);
    static std::string Usage();
    static std::string Version();
    // The index into chip::ModelNames of a model's name on the command line, -1 for none.
    static int ModelNamed(const std::string& name);
};
