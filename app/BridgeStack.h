#pragma once

#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "bus/BridgeLibrary.h"
#include "mcp2210/HidDevice.h"
#include "mcp2210/Mcp2210Library.h"

class QWidget;

// The bridge library the program talks through, as the options choose it: the MCP2210
// driver over real USB devices, or over the virtual board; optionally wrapped in the SPI log.
// Built before the main window and destroyed after it, so it outlives every thread that
// uses it.
class BridgeStack {
  public:
    // Problems that do not stop the program (a log file that cannot be written) are added
    // to `warnings`, one line each.
    BridgeStack(const CommandLine& options, std::string& warnings);
    ~BridgeStack();
    BridgeStack(const BridgeStack&) = delete;
    BridgeStack& operator=(const BridgeStack&) = delete;

    // The library the channel uses.
    BridgeLibrary& Library();
    // The MCP2210 driver underneath (open-failure reasons).
    mcp2210::Mcp2210Library& Driver() { return *driver_; }
    // Opens the virtual board's window to the right of `mainWindow`; nothing without one.
    void ShowBoardWindowBeside(const QWidget& mainWindow);

  private:
    std::unique_ptr<mcp2210::HidBus> hidBus_;
    std::unique_ptr<mcp2210::Mcp2210Library> driver_;
};
