#pragma once

#include <functional>
#include <string>

#include "app/CommandLine.h"

// `--check-board`: checks the first bridge the options choose (a board on USB, or the
// virtual board with its faults) against every fact the program relies on, gives `print`
// one line per fact the moment it is found and then a summary line (each ending in '\n'),
// and returns the exit status: 0 every fact holds, 1 one differs, 2 no bridge could be
// opened. Needs no window.
int RunBoardCheck(const CommandLine& options, const std::function<void(const std::string&)>& print);
