/*
 * Cuts a script into lines and lets LineWords read each. A Failure thrown there ends in ParseLine
 * as a ParseError, so ParseAll goes on and collects commands and errors side by side.
 */
#include "script/ScriptParser.h"

#include "script/LineWords.h"

namespace script {

ScriptParser::Line ScriptParser::ParseLine(std::string_view text, int line) const {
    Line result;
    try {
        LineWords words(text);
        if (words.AtEnd()) {
            return result;
        }
        result.command = words.ReadCommand(virtualBoard_);
        result.command->line = line;
    } catch (const LineWords::Failure& failure) {
        result.error = ParseError{line, failure.column, failure.what};
    }
    return result;
}

ScriptParser::Script ScriptParser::ParseAll(std::string_view text) const {
    Script script;
    int line = 0;
    while (!text.empty()) {
        ++line;
        const std::size_t end = text.find('\n');
        std::string_view one = text.substr(0, end);
        // For lines ending in "\r\n"; a '\r' left in place would stick to the last word and make
        // "1\r" a bad port.
        if (!one.empty() && one.back() == '\r') {
            one.remove_suffix(1);
        }
        Line parsed = ParseLine(one, line);
        if (parsed.error) {
            script.errors.push_back(*parsed.error);
        } else if (parsed.command) {
            script.commands.push_back(*parsed.command);
        }
        // A final '\n' leaves nothing, so it adds no extra line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return script;
}

}  // namespace script
