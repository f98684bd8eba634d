// vt-usb-vm-guest: the scenarios that run inside the test's virtual machine (see guest.sh).
//   vt-usb-vm-guest driver|replug|stall HIDG UDC_FILE UDC_NAME
//                                 serve the simulated board behind the gadget in this process
//                                 and drive it through hidapi, the driver and the SPI channel
//   vt-usb-vm-guest permission    (as an unprivileged user) the open's refusal
//   vt-usb-vm-guest wire-check FILE
//                                 the SPI transactions in FILE (vt-gadget-board's log) checked
//                                 as the stress test checks its board's wire
// Prints what it found and a last line "PASS ..." or "FAIL ..."; exits 0 on PASS, 1 on FAIL,
// 2 on bad usage.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/stress/Registers.h"
#include "tests/stress/WireCheck.h"
#include "tests/usb-vm/GadgetRig.h"

namespace usbvm {

int PermissionScenario() {
    Outcome outcome;
    mcp2210::HidapiBus usb;
    const std::string node = GadgetRig::NodeOf(0);
    if (usb.Count(TSpiChannel::BridgeVid, TSpiChannel::BridgePid) != 1 || node.empty()) {
        outcome.Fail("the bridge is not counted as an unprivileged user");
        return outcome.Report();
    }
    std::string whyNot;
    if (usb.Open(TSpiChannel::BridgeVid, TSpiChannel::BridgePid, 0, &whyNot) != nullptr) {
        outcome.Fail("the open of " + node + " succeeded");
        return outcome.Report();
    }
    const std::string expected = "permission denied on " + node +
                                 ": install the udev rule udev/60-vt441x-bridge.rules (see "
                                 "README, \"Using a real board on Linux\") and replug the board";
    if (whyNot != expected) {
        outcome.Fail("the open failed with \"" + whyNot + "\"");
    }
    outcome.Note(whyNot);
    return outcome.Report();
}

namespace {

// One line of the SPI log: "MS cs=N tx=.. .. rx=.. .." (a failed transfer has no rx bytes),
// "MS open" at an open of the bridge, "MS lost-connection" where the program lost it, or
// "MS lost=N" where the log's file could not keep up: those transfers are not there to check.
bool AddLine(const std::string& line, SpiLog& log) {
    std::istringstream words(line);
    std::string word;
    std::int64_t ms = 0;
    if (!(words >> ms >> word)) {
        return false;
    }
    if (word.rfind("lost=", 0) == 0) {
        return true;
    }
    if (word == "open") {
        log.AddOpen();
        return true;
    }
    if (word == "lost-connection") {
        log.AddLoss();
        return true;
    }
    if (word.rfind("cs=", 0) != 0) {
        return false;
    }
    const auto chipSelect = static_cast<std::uint32_t>(std::stoul(word.substr(3)));
    std::vector<std::uint8_t> tx;
    std::vector<std::uint8_t> rx;
    std::vector<std::uint8_t>* into = nullptr;
    while (words >> word) {
        if (word.rfind("tx=", 0) == 0 || word.rfind("rx=", 0) == 0) {
            into = word[0] == 't' ? &tx : &rx;
            word = word.substr(3);
        }
        if (into != nullptr && !word.empty() && word.rfind("result=", 0) != 0) {
            into->push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
        }
    }
    log.Add(chipSelect, tx.data(), tx.size(), rx.data(), rx.size());
    return true;
}

}  // namespace

int WireCheckScenario(const std::string& logFile) {
    Outcome outcome;
    std::ifstream in(logFile);
    if (!in) {
        outcome.Fail("cannot read " + logFile);
        return outcome.Report();
    }
    constexpr std::size_t Chunk = 1000;  // read before the log forgets them
    SpiLog log(2 * Chunk);
    // The demonstrations stress_scenario runs: group write on port 1, decimal count on 2.
    const stress::PortRegisters ports = stress::SplitRegisters({{3, 0}});
    stress::WireCheck wire(log, ports.allowed[0], ports.allowed[1]);
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) {
        if (!AddLine(line, log)) {
            outcome.Fail("not an SPI log line: " + line);
            break;
        }
        if (++lines % Chunk == 0) {
            wire.ReadNew();
        }
    }
    wire.ReadNew();
    for (const std::string& violation : wire.Violations()) {
        std::printf("%s\n", violation.c_str());
        outcome.Fail(violation);
    }
    if (wire.Transactions(1) == 0 || wire.Transactions(2) == 0) {
        outcome.Fail("a port saw no transaction");
    }
    outcome.Note(std::to_string(wire.Transactions(1)) + " transactions on port 1, " +
                 std::to_string(wire.Transactions(2)) + " on port 2, each one the port's own");
    return outcome.Report();
}

}  // namespace usbvm

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if ((what == "driver" || what == "replug" || what == "stall") && argc == 5) {
        const usbvm::GadgetPaths paths{argv[2], argv[3], argv[4]};
        if (what == "stall") {
            return usbvm::StallScenario(paths);
        }
        return what == "driver" ? usbvm::DriverScenario(paths) : usbvm::ReplugScenario(paths);
    }
    if (what == "permission" && argc == 2) {
        return usbvm::PermissionScenario();
    }
    if (what == "wire-check" && argc == 3) {
        return usbvm::WireCheckScenario(argv[2]);
    }
    std::fputs(
        "usage: vt-usb-vm-guest driver|replug|stall HIDG UDC_FILE UDC_NAME | permission | "
        "wire-check FILE\n",
        stderr);
    return 2;
}
