#pragma once

#include <ostream>

#include "app/CommandLine.h"

// `--check-board`: checks the first bridge the options choose (a board on USB, or the
// virtual board with its faults) against every fact the program relies on, prints one line
// per fact and a summary to `out`, and returns the exit status: 0 every fact holds, 1 one
// differs, 2 no bridge could be opened. Needs no window.
int RunBoardCheck(const CommandLine& options, std::ostream& out);
