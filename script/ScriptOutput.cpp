/*
 * Turns the result of one command into one line of text and hands it to the print function. Format
 * chooses between the two forms by json_, and both leave out the port when it is 0.
 */
#include "script/ScriptOutput.h"

#include <cstdio>

namespace script {
namespace {

std::string Milliseconds(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ms);
    return text;
}

}  // namespace

void ScriptOutput::Tell(const ScriptResult& result) const {
    print_(Format(result));
}

std::string ScriptOutput::Format(const ScriptResult& result) const {
    return json_ ? Json(result) : Human(result);
}

std::string ScriptOutput::Human(const ScriptResult& result) const {
    std::string line = std::to_string(result.line) + " " + result.command;
    if (result.port != 0) {
        line += " port " + std::to_string(result.port);
    }
    // On a failure the error takes the place of both the answer and the time; the JSON form keeps
    // those and adds the error.
    if (!result.error.empty()) {
        return line + ": FAILED: " + result.error + "\n";
    }
    return line + ": " + result.result + " (" + Milliseconds(result.ms) + " ms)\n";
}

std::string ScriptOutput::Json(const ScriptResult& result) const {
    std::string line =
        "{\"line\":" + std::to_string(result.line) + ",\"command\":" + JsonString(result.command);
    if (result.port != 0) {
        line += ",\"port\":" + std::to_string(result.port);
    }
    line += ",\"result\":" + JsonString(result.result) + ",\"ms\":" + Milliseconds(result.ms);
    if (!result.error.empty()) {
        line += ",\"error\":" + JsonString(result.error);
    }
    return line + "}\n";
}

std::string ScriptOutput::JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // Without the cast, bytes from 0x80 up could be negative where char is signed and be
        // escaped as control characters. This way UTF-8 text passes through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

}  // namespace script
