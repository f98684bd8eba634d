#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "board/BoardWiring.h"
#include "bus/BridgeLibrary.h"
#include "bus/LoggingBridge.h"
#include "expected/ExpectedDisplay.h"
#include "hid/HidDevice.h"
#include "mcp2210/Mcp2210Library.h"
#include "spilog/SpiLog.h"
#include "virtualboard/VirtualBoard.h"

class QComboBox;
class QWidget;

// The bridge library the program talks through, as the options choose it: the MCP2210
// driver over real USB devices, or over the virtual board (with the bridge faults the options
// name); over the bridge with the serial number asked for when there is one (the driver's
// first and only bridge, also when it reconnects); optionally wrapped in the SPI log and the
// expected display, which the same decorator feeds. Built before the main window and destroyed
// after it, so it outlives every thread that uses it.
class BridgeStack {
  public:
    // An SPI log file that cannot be written does not stop the program: `logTrouble` is told
    // why, once, when it cannot be opened here or later on the log's writer thread when it
    // stops or has no room. `pacing`: of the virtual board, when the options choose it (tests
    // on simulated time account its time).
    BridgeStack(const CommandLine& options, SpiLog::TroubleObserver logTrouble,
                virtualboard::Pacing pacing = virtualboard::Pacing::RealTime);
    ~BridgeStack();
    BridgeStack(const BridgeStack&) = delete;
    BridgeStack& operator=(const BridgeStack&) = delete;

    // Why no bridge can be reached at all (the USB HID library did not start); empty when
    // one can.
    const platform::Reason& StartFailure() const { return startFailure_; }
    // The USB bus the driver reaches its bridge through: real, or the virtual board's; with
    // --serial only the bridge of that serial number is on it.
    hid::HidBus& HidBus();
    // The library the channel uses.
    BridgeLibrary& Library();
    // The board's wiring, which the virtual board, the driver, the expected display and the
    // main window's channel all get.
    const board::BoardWiring& Wiring() const { return wiring_; }
    // The MCP2210 driver underneath (open-failure reasons).
    mcp2210::Mcp2210Library& Driver() { return *driver_; }
    // The virtual board, or null for a real one. With several (CommandLine::virtualBoards),
    // the first; BoardNumbered gives each, from 1, or null past the last.
    virtualboard::VirtualBoard* Board() { return board_.get(); }
    virtualboard::VirtualBoard* BoardNumbered(int number);
    // The SPI log written to the file of --spi-log, or null without one.
    SpiLog* Log() { return spiLog_.get(); }
    // Opens the virtual board's window beside `mainWindow` where the screen has room, else
    // where it fits on the screen (WindowPlacement); nothing without a virtual board.
    void ShowBoardWindowBeside(const QWidget& mainWindow);
    // The virtual board's window once shown, or null.
    QWidget* BoardWindow() { return boardWindow_.get(); }
    // The expected display (--expected-display), or null.
    expected::ExpectedDisplay* Expected() { return expected_.get(); }
    // Opens the expected display's window beside or below the main window and the board's
    // window where the screen has room, else cascaded on it (WindowPlacement); nothing
    // without the option. Each port's model
    // follows its card's model list.
    void ShowExpectedWindowBeside(const QWidget& mainWindow, QComboBox& port1Model,
                                  QComboBox& port2Model);
    QWidget* ExpectedWindow() { return expectedWindow_.get(); }

  private:
    void PlaceBeside(const QWidget& mainWindow, QWidget& window) const;
    void BuildVirtualBoards(const CommandLine& options, virtualboard::Pacing pacing);

    // Declared in the order they are built; destroyed the other way round, each before what
    // it uses.
    const board::BoardWiring wiring_;
    platform::Reason startFailure_;
    std::unique_ptr<hid::HidBus> hidBus_;
    std::unique_ptr<virtualboard::VirtualBoard> board_;
    std::vector<std::unique_ptr<virtualboard::VirtualBoard>> moreBoards_;
    std::unique_ptr<hid::HidBus> boardsBus_;  // the bus of several virtual boards
    std::unique_ptr<hid::HidBus> chosenBus_;  // --serial's view of the bus
    std::unique_ptr<mcp2210::Mcp2210Library> driver_;
    std::unique_ptr<SpiLog> spiLog_;
    std::unique_ptr<expected::ExpectedDisplay> expected_;
    std::unique_ptr<LoggingBridge> logging_;
    std::unique_ptr<QWidget> boardWindow_;
    std::unique_ptr<QWidget> expectedWindow_;
};
