#pragma once

#include <iosfwd>
#include <memory>

#include "app/CommandLine.h"
#include "expected/SpiLogReplay.h"

class QApplication;

// `--expected-display --replay FILE`: an SPI log file stepped through in the expected
// display's window, with no board and no bridge opened. The file is read whole before any
// window (a file that cannot be read, or any line of it that is not a log line, is said on
// `err`, "FILE:LINE: why" each, and nothing opens); the models are --model1's and --model2's.
class ReplayMode {
  public:
    // The replay of options.replayFile ("-": the standard input), or none after saying why.
    static std::unique_ptr<expected::SpiLogReplay> Load(const CommandLine& options,
                                                        std::ostream& err);
    // Shows the window, its first line selected, until it is closed. Returns the exit status.
    static int Run(QApplication& app, const expected::SpiLogReplay& replay,
                   const CommandLine& options);
};
