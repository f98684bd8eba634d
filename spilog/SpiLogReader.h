#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "spilog/SpiLogRecord.h"

// Reads the SPI log's lines back (the format SpiLogLine writes): transfers, opens of the
// bridge ("1234 open"), losses of the connection ("1234 lost-connection") and the writer's
// "1234 lost=<n>" where transfers are missing.
class SpiLogReader {
  public:
    struct Entry {
        // A transfer, an open (record.opened) or a loss (record.lostConnection); sequence: its
        // line.
        SpiLogRecord record;
        std::uint64_t lost = 0;  // for a "lost=" line: how many transfers are missing there
    };
    struct Result {
        std::vector<Entry> entries;
        // One for each line that is not a line of the log: "<name>:<line>: <why>".
        std::vector<std::string> troubles;
    };

    // One line (without its '\n'). False, with why in `why`, when it is not a log line.
    static bool ParseLine(std::string_view line, Entry& entry, std::string& why);
    // Every line of `in`, named `name` in the troubles; empty lines are passed over.
    static Result Read(std::istream& in, const std::string& name);
};
