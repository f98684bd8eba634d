#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "bus/Unit1.h"
#include "mcp2210/HidapiBus.h"
#include "mcp2210/Mcp2210Library.h"
#include "tests/usb-vm/PhaseTimedBus.h"
#include "virtualboard/HidGadgetServer.h"
#include "virtualboard/VirtualBoard.h"

namespace usbvm {

// Where the gadget is: its device node, its UDC attribute and the controller's name.
struct GadgetPaths {
    std::string hidg;
    std::string udcFile;
    std::string udcName;
};

// One scenario's outcome: the first failure, or a summary of what passed.
class Outcome {
  public:
    void Fail(const std::string& why) {
        if (failure_.empty()) {
            failure_ = why;
        }
    }
    bool Failed() const { return !failure_.empty(); }
    void Note(const std::string& what) { notes_ += (notes_.empty() ? "" : ", ") + what; }
    // Prints "PASS notes" or "FAIL failure"; the exit status.
    int Report() const;

  private:
    std::string failure_;
    std::string notes_;
};

// "N ms", rounded.
std::string Ms(double ms);

// Polls `condition` every 5 ms until it holds or `limit` passes; the time it took, or -1.
double WaitMs(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// The device side (the simulated board behind the gadget, served in this process) and the
// host side as the program stacks it: hidapi's hidraw backend, the MCP2210 driver, the SPI
// channel.
struct GadgetRig {
    static constexpr std::uint32_t BitRate = 64000;

    explicit GadgetRig(const GadgetPaths& paths)
        : server(board, paths.hidg, paths.udcFile, paths.udcName) {}

    // Serves the gadget (once), waits for the bridge to be counted, opens and configures it
    // as the connection monitor does; false, with the failure told, when that takes longer
    // than `limit`.
    bool Connect(Outcome& outcome, std::chrono::milliseconds limit);
    void Unplug(Outcome& outcome);
    void PlugIn(Outcome& outcome);
    // The hidraw node the open bridge was found at ("" when none).
    static std::string NodeOf(int index);
    static std::string SysfsDeviceOf(const std::string& node);

    // The kernel paces the exchanges; the wire time passes on the real clock.
    virtualboard::VirtualBoard board{virtualboard::Pacing::RealTime};
    virtualboard::HidGadgetServer server;
    mcp2210::HidapiBus hidapi;
    PhaseTimedBus usb{hidapi};  // the driver's calls to hidapi, timed
    mcp2210::Mcp2210Library driver{usb, board::BoardWiring{}};
    std::atomic<bool> connected{false};
    TSpiChannel channel{driver, connected};
    bool serving = false;
};

int DriverScenario(const GadgetPaths& paths);
int ReplugScenario(const GadgetPaths& paths);
int StallScenario(const GadgetPaths& paths);
int PermissionScenario();
int WireCheckScenario(const std::string& logFile);

}  // namespace usbvm
