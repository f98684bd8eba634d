#pragma once

#include <functional>
#include <string>

#include "app/CommandLine.h"

// What to do when the board check finds no bridge.
// Windows has the bridge's HID driver built in: no rule to install there.
#ifdef _WIN32
inline constexpr const char* NoBridgeNextStep =
    "plug in the board, close any other program that holds it, or try --virtual-board";
#else
inline constexpr const char* NoBridgeNextStep =
    "plug in the board, install the udev rule (see README, \"Using a real board on Linux\"), "
    "or try --virtual-board";
#endif

// `--check-board`: checks the first bridge the options choose (a board on USB, or the
// virtual board with its faults) against every fact the program relies on, gives `print`
// one line per fact the moment it is found and then a summary line (each ending in '\n'),
// and returns the exit status: 0 every fact holds, 1 one differs, 2 no bridge could be
// opened. Without a bridge `printError` gets the one line instead, the reason followed by
// the next step. Needs no window.
int RunBoardCheck(const CommandLine& options, const std::function<void(const std::string&)>& print,
                  const std::function<void(const std::string&)>& printError);
