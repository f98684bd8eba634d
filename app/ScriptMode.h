#pragma once

#include "app/CommandLine.h"

// `--script FILE|-`: runs a script on the board the options choose (a real one, or the
// virtual board, whose window is not shown), on the session, card write path, monitor and
// demonstration runners the window uses, without any window or display: a Qt core
// application only. A file is read and parsed whole first; a bad line anywhere sends
// nothing. Standard input ("-") is run line by line as it arrives. Returns the exit status:
// 0 every line ran and every expect held, 1 an expect failed or the board was lost, 2 the
// script cannot run (a line does not parse, no bridge), 128 + the signal's number after a
// close signal (130 for Ctrl+C), which stops the demonstrations as Stop does and closes the
// SPI log first. Call before any thread starts.
int RunScriptMode(const CommandLine& options, int argc, char** argv);
