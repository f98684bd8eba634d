#include "app/BoardCheckCommand.h"

#include "app/BridgeStack.h"
#include "bus/Unit1.h"
#include "chip/ChipTables.h"
#include "mcp2210/BoardCheck.h"

int RunBoardCheck(const CommandLine& options, const std::function<void(const std::string&)>& print,
                  const std::function<void(const std::string&)>& printError) {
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
        report = mcp2210::CheckBoard(
            bridges.HidBus(), TSpiChannel::BridgeVid, TSpiChannel::BridgePid, bridges.Wiring(),
            {chip::ReadCommand, chip::ReadCommand}, [&print](const mcp2210::BoardFact& fact) {
                print(mcp2210::BoardCheckReport::Line(fact));
            });
    }
    if (!report.noBridge.empty()) {
        // Nothing was checked: a problem, not a result, with what to do about it.
        std::string summary = report.Summary();
        summary.pop_back();
        printError("vt441x-tester: " + summary + "; " + NoBridgeNextStep + "\n");
    } else {
        print(report.Summary());
    }
    return report.ExitCode();
}
