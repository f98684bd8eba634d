// vt-gadget-board: the virtual board's simulated bridge and chips behind a Linux USB
// gadget's HID function, for running the program against the kernel's real USB HID stack
// (the board is seen as a USB device 04d8:00de on the same machine, e.g. through dummy_hcd).
//   vt-gadget-board HIDG UDC_FILE UDC_NAME [--spi-log FILE]
// HIDG: the gadget's device node (/dev/hidg0); UDC_FILE: the gadget's UDC attribute in
// configfs; UDC_NAME: the controller to write there to plug in. --spi-log appends every SPI
// transaction the chips saw to FILE, in the program's SPI log format.
// Commands on the standard input, one a line, each answered by one line on the standard
// output ("ok ..." or "error ..."):
//   unplug | plug                     through the UDC, as the host sees a cable
//   key PORT KEY down|up              a key of port 1 or 2's keypad, 0 to 15
//   fail status|transfer|pinread      the next such request is lost
//   bridge-fault NAME on|off          a bridge fault (the names of --virtual-fault)
//   bridge-variant exact|coarse       which bridge the board has (as --virtual-bridge)
//   stall | resume                    stop and start again reading the gadget's OUT
//                                     endpoint: a bridge that takes no more reports
//   periods                           plug-in periods so far: how many, in how many the SPI
//                                     settings (0x40) were set, in how many a transfer
//                                     (0x42) came before them, and the requests in all
//   quit
// Ends at quit or the end of the input; exit 2 on bad usage, 1 when serving cannot start.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "virtualboard/HidGadgetServer.h"
#include "virtualboard/VirtualBoard.h"

namespace {

constexpr std::uint8_t TransferCommand = 0x42;
constexpr std::uint8_t SpiSettingsCommand = 0x40;

int Usage() {
    std::fputs("usage: vt-gadget-board HIDG UDC_FILE UDC_NAME [--spi-log FILE]\n", stderr);
    return 2;
}

std::string Periods(const virtualboard::HidGadgetServer& server) {
    std::ostringstream line;
    int configuredPeriods = 0;
    int unconfigured = 0;
    const auto periods = server.Periods();
    for (const auto& period : periods) {
        bool configured = false;
        bool early = false;
        for (std::uint8_t command : period.commands) {
            configured = configured || command == SpiSettingsCommand;
            early = early || (command == TransferCommand && !configured);
        }
        configuredPeriods += configured ? 1 : 0;
        unconfigured += early ? 1 : 0;
    }
    line << "ok periods=" << periods.size() << " configured=" << configuredPeriods
         << " unconfigured=" << unconfigured << " requests=" << server.Requests();
    return line.str();
}

std::string Run(const std::string& line, virtualboard::VirtualBoard& board,
                virtualboard::HidGadgetServer& server) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string why;
    if (command == "unplug" || command == "plug") {
        const bool done = command == "plug" ? server.PlugIn(&why) : server.Unplug(&why);
        return done ? "ok" : "error " + why;
    }
    if (command == "key") {
        int port = 0;
        int key = -1;
        std::string state;
        words >> port >> key >> state;
        if ((port != 1 && port != 2) || key < 0 || key > 15 || (state != "down" && state != "up")) {
            return "error usage: key PORT KEY down|up";
        }
        board.SetKey(port, key, state == "down");
        return "ok";
    }
    if (command == "fail") {
        std::string name;
        words >> name;
        const auto fault = virtualboard::FaultPlan::FaultNamed(name);
        if (!fault) {
            return "error usage: fail status|transfer|pinread";
        }
        board.FailNext(*fault);
        return "ok";
    }
    if (command == "bridge-fault") {
        std::string name;
        std::string state;
        words >> name >> state;
        const auto fault = virtualboard::FaultPlan::BridgeFaultNamed(name);
        if (!fault || (state != "on" && state != "off")) {
            return "error usage: bridge-fault NAME on|off";
        }
        board.SetBridgeFault(*fault, state == "on");
        return "ok";
    }
    if (command == "bridge-variant") {
        std::string name;
        words >> name;
        const auto variant = virtualboard::BridgeVariantNamed(name);
        if (!variant) {
            return "error usage: bridge-variant exact|coarse";
        }
        board.SetBridgeVariant(*variant);
        return "ok";
    }
    if (command == "stall" || command == "resume") {
        if (command == "stall") {
            server.StopReading();
        } else {
            server.ResumeReading();
        }
        return "ok";
    }
    if (command == "periods") {
        return Periods(server);
    }
    return "error unknown command: " + command;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        return Usage();
    }
    // The kernel paces the exchanges; the wire time passes on the real clock.
    virtualboard::VirtualBoard board{virtualboard::Pacing::RealTime};
    if (argc == 6) {
        if (std::string(argv[4]) != "--spi-log") {
            return Usage();
        }
        platform::Reason why;
        if (!board.WireLog().OpenFile(argv[5], &why)) {
            std::fprintf(stderr, "vt-gadget-board: %s\n", why.English().c_str());
            return 1;
        }
    }
    virtualboard::HidGadgetServer server(board, argv[1], argv[2], argv[3]);
    std::string why;
    if (!server.Start(&why)) {
        std::fprintf(stderr, "vt-gadget-board: %s\n", why.c_str());
        return 1;
    }
    std::cout << "ok serving " << argv[1] << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        if (line == "quit") {
            break;
        }
        std::cout << Run(line, board, server) << std::endl;
    }
    return 0;
}
