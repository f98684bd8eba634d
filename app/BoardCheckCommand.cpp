#include "app/BoardCheckCommand.h"

#include <string>

#include "app/BridgeStack.h"
#include "bus/Unit1.h"
#include "chip/ChipTables.h"
#include "mcp2210/BoardCheck.h"

int RunBoardCheck(const CommandLine& options, std::ostream& out) {
    // The check speaks to the bridge itself: no SPI log, no window.
    CommandLine bridgeOnly = options;
    bridgeOnly.spiLogFile.clear();
    bridgeOnly.expectedDisplay = false;
    BridgeStack bridges(bridgeOnly, [](const std::string&) {});
    mcp2210::BoardCheckReport report;
    if (!bridges.StartFailure().empty()) {
        report.noBridge = bridges.StartFailure();
    } else {
        // The monitor's key read: it changes nothing on the chip.
        report =
            mcp2210::CheckBoard(bridges.HidBus(), TSpiChannel::BridgeVid, TSpiChannel::BridgePid,
                                bridges.Wiring(), {chip::ReadCommand, chip::ReadCommand});
    }
    out << report.Text();
    out.flush();
    return report.ExitCode();
}
