#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

// Why something failed, in both languages of the window: the English words (the standard
// error's, whatever the window's language) and the Chinese ones. The layers below the window
// make their reasons without Qt, so both are written where the reason is; the window shows
// the one of its language. A reason may be made of parts that are themselves reasons (a
// file's name, the system's words for an error), each put into both languages.
class Reason {
  public:
    Reason() = default;
    // Plain text is the same in both languages: a name, a number, a path, or the words of a
    // library that has only English ones (tests' stand-ins give their reasons so).
    Reason(std::string text) : english_(text), chinese_(std::move(text)) {}  // NOLINT
    Reason(const char* text) : Reason(std::string(text)) {}                  // NOLINT

    // `english` and `chinese` with %1 ... %9 replaced by the parts, each in that language.
    static Reason Of(std::string_view english, std::string_view chinese,
                     std::initializer_list<Reason> parts = {});

    const std::string& English() const { return english_; }
    const std::string& Chinese() const { return chinese_; }
    bool empty() const { return english_.empty() && chinese_.empty(); }

    // Read as text, a reason is its English words: those of the standard error, and of the
    // observers that only write it there.
    operator const std::string&() const { return english_; }  // NOLINT

    bool operator==(const Reason& other) const = default;

  private:
    std::string english_;
    std::string chinese_;
};

// The system's words for the error number `number` (errno): the C library's in English, and
// in Chinese those a user of this program meets (a full disk, a missing file, no permission),
// else the number.
Reason SystemError(int number);

}  // namespace platform
