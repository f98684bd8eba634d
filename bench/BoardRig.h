#pragma once

#include <cstdint>
#include <string_view>

#include "mcp2210/Mcp2210Library.h"
#include "monitor/MonitorWindow.h"
#include "session/Session.h"
#include "virtualboard/VirtualBoard.h"

namespace bench {

// A main window that shows nothing: the monitor's announcements cost nothing here.
class NullWindow final : public MonitorWindow {
  public:
    void SetStatusText(std::string_view) override {}
    void SetConnectedSymbolVisible(bool) override {}
    void SetStatusTooltip(std::string_view) override {}
    void SetStatusAdvice(std::string_view) override {}
    void BindCard(std::int32_t, std::int32_t) override {}
    void SetTrackBarPosition(int) override {}
    void SetCardButtonsEnabled(std::int32_t, bool) override {}
    void ShowCardKeys(std::int32_t, std::uint16_t) override {}
};

// The program's session on the virtual board: the MCP2210 driver over the board's USB bus,
// and the session the main window builds (bus, monitor, running demonstrations). Build it
// after installing the clock it is to run on. Main thread only.
class BoardRig {
  public:
    // `pacing`: of the virtual board (accounted on virtual time). `monitorRuns`: the monitor
    // thread starts at once; otherwise it is created suspended and the caller polls it (Poll
    // on the main thread).
    BoardRig(virtualboard::Pacing pacing, bool monitorRuns);
    ~BoardRig();
    BoardRig(const BoardRig&) = delete;
    BoardRig& operator=(const BoardRig&) = delete;

    // Polls a suspended monitor until it has connected; false if it did not.
    bool ConnectByPolling();
    // Waits (real time, running hand-overs) until a running monitor has connected.
    bool WaitForConnection();
    // Sets the SPI bit rate as the track bar does.
    void SetBitRate(std::uint32_t bitRate);

    // Starts a demonstration runner on `port` (1 or 2); StopRunners ends every runner and
    // waits for their ends (on a virtual clock, with the main thread not taking part).
    void StartRunner(std::int32_t port, std::int32_t demo, std::int32_t lowest, std::int32_t width);
    void StopRunners();

    virtualboard::VirtualBoard board;  // built with the pacing given
    mcp2210::Mcp2210Library driver{board.HidBus(), board.Wiring()};
    NullWindow window;
    Session session{driver};
};

}  // namespace bench
