#pragma once

#include <functional>
#include <string>

namespace script {

// What one command of a script came to.
struct ScriptResult {
    int line = 0;
    std::string command;  // its first word
    int port = 0;         // 0: none
    std::string result;   // what it answered: a key word in hexadecimal, a value, a state
    std::string error;    // why it failed or could not run; empty when it did
    double ms = 0;        // how long it took
};

// The output of a script, one line for each command: human-readable by default,
//     3 keys port 1: fffe (2.1 ms)
//     4 expect keys port 1: FAILED: expected ffff, the chip answered fffe
// or one JSON object a line with `json`:
//     {"line":3,"command":"keys","port":1,"result":"fffe","ms":2.1}
// with an "error" member when the command failed. Each line goes to `print` whole, ending
// in '\n'.
class ScriptOutput {
  public:
    using Print = std::function<void(const std::string& line)>;

    ScriptOutput(bool json, Print print) : json_(json), print_(std::move(print)) {}

    void Tell(const ScriptResult& result) const;
    // A line in `result`'s form.
    std::string Format(const ScriptResult& result) const;

    // `text` as a JSON string, quotes included.
    static std::string JsonString(const std::string& text);

  private:
    std::string Human(const ScriptResult& result) const;
    std::string Json(const ScriptResult& result) const;

    bool json_;
    Print print_;
};

}  // namespace script
