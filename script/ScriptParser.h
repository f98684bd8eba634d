#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/ScriptCommand.h"

namespace script {

// What is wrong with a line of a script, and where: line and column from 1.
struct ParseError {
    int line = 0;
    int column = 0;
    std::string what;
};

// Reads the script language: one command a line, blanks between the words, `#` to the end of
// the line a comment, blank lines skipped. Numbers are read by the card's own data reading
// (0x.., $.., decimal, the strict 0b form); durations are a number of milliseconds or seconds
// ("500ms", "10s", "1.5s").
class ScriptParser {
  public:
    struct Line {
        std::optional<ScriptCommand> command;  // none for a blank line or a comment
        std::optional<ParseError> error;
    };
    struct Script {
        std::vector<ScriptCommand> commands;
        std::vector<ParseError> errors;  // one for each bad line, in order
    };

    // `virtualBoard`: the commands of the virtual board (press, release, unplug, plug,
    // fault) are allowed.
    explicit ScriptParser(bool virtualBoard) : virtualBoard_(virtualBoard) {}

    Line ParseLine(std::string_view text, int line) const;
    // Every line of `text`, so that all of its errors are known before anything runs.
    Script ParseAll(std::string_view text) const;

  private:
    bool virtualBoard_;
};

}  // namespace script
