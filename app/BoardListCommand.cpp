/*
 * Writes the bridge list to one callback and the reason for an empty or unscannable bus to
 * another, over a bus that a temporary BridgeStack provides for the length of the call.
 */
#include "app/BoardListCommand.h"

#include <cstdio>

#include "app/BridgeStack.h"
#include "bus/Unit1.h"
#include "mcp2210/BridgeList.h"

int RunBoardList(const CommandLine& options, const std::function<void(const std::string&)>& print,
                 const std::function<void(const std::string&)>& tell) {
    // The listing opens each bridge only to see whether it can: no SPI log, no window.
    CommandLine bridgeOnly = options;
    bridgeOnly.spiLogFile.clear();
    bridgeOnly.expectedDisplay = false;
    BridgeStack bridges(bridgeOnly, [](const std::string&) {});
    if (!bridges.StartFailure().empty()) {
        tell(bridges.StartFailure().English() + "\n");
        return CommandLine::UsageError;
    }
    const std::vector<mcp2210::ListedBridge> listed =
        mcp2210::ListBridges(bridges.HidBus(), TSpiChannel::BridgeVid, TSpiChannel::BridgePid);
    print(mcp2210::BridgeListText(listed));
    if (listed.empty()) {
        std::string what = "no bridge is attached";
        if (!options.serialNumber.empty()) {
            std::string why;
            // With --serial the bus is opened just for the reason it gives in `why`, which
            // replaces the general wording; the result of the open is not used.
            bridges.HidBus().Open(TSpiChannel::BridgeVid, TSpiChannel::BridgePid, 0, &why);
            what = why;
        }
        tell(what + "\n");
    }
    return 0;
}
