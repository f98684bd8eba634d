#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/ScriptCommand.h"

namespace script {

// The words of one script line and the reading of a command from them, word by word. A word
// that does not fit throws a Failure naming its column.
class LineWords {
  public:
    struct Failure {
        int column;
        std::string what;
    };

    // `text`: one line without its end; what follows a `#` is left out.
    explicit LineWords(std::string_view text);

    bool AtEnd() const { return next_ >= words_.size(); }
    // The whole command; every word must be used.
    ScriptCommand ReadCommand(bool virtualBoard);

  private:
    struct Word {
        std::string text;
        int column;
    };

    const Word& Take(const char* wanted);
    bool TakeIf(std::string_view text);
    [[noreturn]] void Fail(const Word& word, const std::string& what) const;
    [[noreturn]] void FailAtEnd(const std::string& what) const;
    void ExpectEnd();

    std::int32_t Number(const char* wanted);
    std::int32_t NumberIn(const char* wanted, std::int32_t lowest, std::int32_t highest);
    int Port();
    std::uint8_t Register();
    std::chrono::milliseconds Duration();

    void ReadRate(ScriptCommand& command);
    void ReadWrite(ScriptCommand& command);
    void ReadExpect(ScriptCommand& command);
    void ReadExpectDisplay(ScriptCommand& command);
    void ReadDemo(ScriptCommand& command);
    void ReadDemoSettings(ScriptCommand& command);
    void ReadFault(ScriptCommand& command);

    std::vector<Word> words_;
    std::size_t next_ = 0;
    int endColumn_ = 1;  // just past the last word
};

}  // namespace script
