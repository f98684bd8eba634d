#pragma once

#include <functional>
#include <string>

#include "app/CommandLine.h"

// `--list-boards`: lists every bridge on the bus the options choose (the USB bus, or the
// virtual boards'; with --serial only that serial number's) through `print`, a heading and a
// line per bridge (mcp2210::BridgeListText), and returns the exit status: 0 once the bus was
// scanned, also when no bridge is attached (then `tell` says so), 2 when it cannot be
// scanned at all (`tell` says why). Sends nothing to a bridge; needs no window.
int RunBoardList(const CommandLine& options, const std::function<void(const std::string&)>& print,
                 const std::function<void(const std::string&)>& tell);
