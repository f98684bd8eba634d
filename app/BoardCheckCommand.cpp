#include "app/BoardCheckCommand.h"

#include <string>

#include "app/BridgeStack.h"
#include "bus/Unit1.h"
#include "chip/ChipTables.h"
#include "mcp2210/BoardCheck.h"

int RunBoardCheck(const CommandLine& options, std::ostream& out) {
    // The check writes no SPI log: whatever the log says is not the check's business.
    BridgeStack bridges(options, [](const std::string&) {});
    mcp2210::BoardCheckReport report;
    if (!bridges.StartFailure().empty()) {
        report.noBridge = bridges.StartFailure();
    } else {
        // The monitor's key read: it changes nothing on the chip.
        report =
            mcp2210::CheckBoard(bridges.HidBus(), TSpiChannel::BridgeVid, TSpiChannel::BridgePid,
                                {chip::ReadCommand, chip::ReadCommand});
    }
    out << report.Text();
    out.flush();
    return report.ExitCode();
}
