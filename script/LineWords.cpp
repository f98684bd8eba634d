/*
 * Splits one script line into words with their columns and turns them into a ScriptCommand. The
 * constructor does all the splitting; afterwards words_ stays as it is and reading only moves
 * next_ forward, so the references Take hands out stay valid. ReadCommand chooses a reader by the
 * first word, the readers take their arguments in order, and a last check refuses words left over.
 * A word that does not fit throws a Failure at its own column and a missing one at endColumn_, so
 * a command comes back only when the whole line was good.
 */
#include "script/LineWords.h"

#include <QString>
#include <cmath>
#include <optional>

#include "bus/BitRateScale.h"
#include "card/RegisterWrite.h"
#include "chip/SimulatedChip.h"
#include "platform/QuotedText.h"
#include "script/ScriptNames.h"
#include "virtualboard/FaultPlan.h"

namespace script {
namespace {

using Kind = ScriptCommand::Kind;

constexpr std::int32_t RateStep = 1000;
constexpr std::int32_t LowestRate =
    static_cast<std::int32_t>(bitrate::BitRateAt(bitrate::BottomPosition));
constexpr std::int32_t HighestRate =
    static_cast<std::int32_t>(bitrate::BitRateAt(bitrate::TopPosition));
// A day is 86,400,000 ms; Duration() compares with it before rounding.
constexpr double LongestDurationMs = 24.0 * 3600 * 1000;

std::string Quoted(const std::string& text) {
    return platform::QuotedText(text);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The number of a word as the card's data field reads it: the strict binary form after
// "0b", else decimal or hexadecimal.
std::optional<std::int32_t> ReadNumber(const std::string& text) {
    // Only the prefix selects the binary form: "0b101" sets the flag, "101" does not.
    const bool binary = text.size() >= 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B');
    return card::ReadDataText(QString::fromStdString(text), binary);
}

// "500ms", "10s", "1.5s": the milliseconds, or none.
std::optional<double> ReadMilliseconds(const std::string& text) {
    std::size_t digits = 0;
    // Stops at the first character that is neither digit nor point: "1.5s" gives the amount "1.5"
    // and the unit "s", while "ms" gives an empty amount.
    while (digits < text.size() &&
           ((text[digits] >= '0' && text[digits] <= '9') || text[digits] == '.')) {
        ++digits;
    }
    const std::string amount = text.substr(0, digits);
    const std::string unit = text.substr(digits);
    // A point needs a digit on both sides and may occur once, so ".5s", "5.s" and "1.2.3s" give
    // none. The unit is required, so a plain "500" gives none too.
    if (amount.empty() || amount.front() == '.' || amount.back() == '.' ||
        amount.find('.') != amount.rfind('.') || (unit != "ms" && unit != "s")) {
        return std::nullopt;
    }
    return std::stod(amount) * (unit == "s" ? 1000.0 : 1.0);
}

}  // namespace

LineWords::LineWords(std::string_view text) {
    // The first '#' ends the text even in the middle of a word: `log a#b` names the file "a".
    const std::size_t comment = text.find('#');
    if (comment != std::string_view::npos) {
        text = text.substr(0, comment);
    }
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsBlank(text[i])) {
            ++i;
            continue;
        }
        const std::size_t begin = i;
        while (i < text.size() && !IsBlank(text[i])) {
            ++i;
        }
        // Columns count from 1 and include leading blanks: in "  keys 1" the word "keys" begins at
        // index 2 and gets column 3.
        words_.push_back({std::string(text.substr(begin, i - begin)), static_cast<int>(begin) + 1});
        // Moves with each word, so trailing blanks do not count: after "keys 1  " it is 7, the
        // place where a missing word would stand.
        endColumn_ = static_cast<int>(i) + 1;
    }
}

void LineWords::Fail(const Word& word, const std::string& what) const {
    throw Failure{word.column, what};
}

void LineWords::FailAtEnd(const std::string& what) const {
    throw Failure{endColumn_, what};
}

// `wanted` serves only the message for a missing word. The word is used up even if the caller then
// refuses it, which is why callers without a reference to it look at words_[next_ - 1].
const LineWords::Word& LineWords::Take(const char* wanted) {
    if (AtEnd()) {
        FailAtEnd(std::string("missing ") + wanted);
    }
    return words_[next_++];
}

// For optional words: a different word, or the end of the line, is no failure and leaves next_
// where it was, so the next reader sees the same word.
bool LineWords::TakeIf(std::string_view text) {
    if (!AtEnd() && words_[next_].text == text) {
        ++next_;
        return true;
    }
    return false;
}

void LineWords::ExpectEnd() {
    if (!AtEnd()) {
        Fail(words_[next_], "unexpected " + Quoted(words_[next_].text));
    }
}

std::int32_t LineWords::Number(const char* wanted) {
    const Word& word = Take(wanted);
    const std::optional<std::int32_t> value = ReadNumber(word.text);
    if (!value) {
        Fail(word, std::string(wanted) + " must be a number (0x.., $.., decimal or 0b..), not " +
                       Quoted(word.text));
    }
    return *value;
}

std::int32_t LineWords::NumberIn(const char* wanted, std::int32_t lowest, std::int32_t highest) {
    const std::int32_t value = Number(wanted);
    // Both limits are allowed values. The runner uses several of these numbers as indexes or
    // narrows them to a byte without another check, so the ranges given here must hold for it.
    if (value < lowest || value > highest) {
        Fail(words_[next_ - 1], std::string(wanted) + " must be " + std::to_string(lowest) +
                                    " to " + std::to_string(highest) + ", not " +
                                    Quoted(words_[next_ - 1].text));
    }
    return value;
}

int LineWords::Port() {
    const Word& word = Take("PORT");
    // Compares the text and not a number, so other spellings of the same value, such as "0x1" or
    // "01", are refused.
    if (word.text != "1" && word.text != "2") {
        Fail(word, "PORT must be 1 or 2, not " + Quoted(word.text));
    }
    return word.text == "1" ? 1 : 2;
}

std::uint8_t LineWords::Register() {
    const Word& word = Take("REGISTER");
    // A name is tried before a number, so a word that matches a register's name is never read as a
    // number.
    if (const std::optional<std::uint8_t> named = RegisterNamed(word.text)) {
        return *named;
    }
    const std::optional<std::int32_t> value = ReadNumber(word.text);
    // The value is compared at full width before the cast below, so 0x101 is refused and not cut
    // down to 0x01.
    if (!value || !IsListedRegister(*value)) {
        Fail(word, "no register " + Quoted(word.text) +
                       " in the chip tables (0x00 to 0x1e, 0x20, or a register's name)");
    }
    return static_cast<std::uint8_t>(*value);
}

std::chrono::milliseconds LineWords::Duration() {
    const Word& word = Take("DURATION");
    const std::optional<double> ms = ReadMilliseconds(word.text);
    if (!ms || *ms > LongestDurationMs) {
        Fail(word,
             "DURATION must be milliseconds or seconds up to a day (500ms, 10s, 1.5s), "
             "not " +
                 Quoted(word.text));
    }
    // Rounds to the nearest whole millisecond: "1.5s" becomes 1500, "2.6ms" becomes 3.
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(*ms)));
}

// Fills everything but `line`, which the caller knows and sets.
ScriptCommand LineWords::ReadCommand(bool virtualBoard) {
    ScriptCommand command;
    const Word& first = Take("command");
    command.name = first.text;
    const std::string& name = first.text;
    const bool boardOnly = name == "press" || name == "release" || name == "unplug" ||
                           name == "plug" || name == "fault";
    // Tested before any argument is read, so that without a virtual board the message is about the
    // command itself, not about a missing or bad argument after it.
    if (boardOnly && !virtualBoard) {
        Fail(first, Quoted(name) + " works on the virtual board only (--virtual-board)");
    }
    if (name == "rate") {
        ReadRate(command);
    } else if (name == "write") {
        ReadWrite(command);
    } else if (name == "keys") {
        command.kind = Kind::Keys;
        command.port = Port();
    } else if (name == "expect") {
        ReadExpect(command);
    } else if (name == "demo") {
        ReadDemo(command);
    } else if (name == "stop") {
        command.kind = Kind::Stop;
        command.port = Port();
    } else if (name == "wait") {
        command.kind = Kind::Wait;
        // Without a port the default 0 remains, which the runner takes as both ports.
        if (!AtEnd()) {
            command.port = Port();
        }
    } else if (name == "sleep") {
        command.kind = Kind::Sleep;
        command.duration = Duration();
    } else if (name == "log") {
        command.kind = Kind::Log;
        command.text = Take("FILE").text;
    } else if (name == "press" || name == "release") {
        command.kind = name == "press" ? Kind::Press : Kind::Release;
        command.port = Port();
        command.position = NumberIn("KEY", 0, chip::KeyCount - 1);
    } else if (name == "unplug" || name == "plug") {
        command.kind = name == "plug" ? Kind::Plug : Kind::Unplug;
    } else if (name == "fault") {
        ReadFault(command);
    } else {
        Fail(first, "unknown command " + Quoted(name));
    }
    // Catches surplus words for all commands in one place: `stop 1 2` fails at the 2.
    ExpectEnd();
    return command;
}

void LineWords::ReadRate(ScriptCommand& command) {
    command.kind = Kind::Rate;
    command.number = Number("BITS");
    // The number must lie on the grid as well as in the range; with a step of 1000, a value ending
    // in 500 is refused even between the two limits.
    if (command.number < LowestRate || command.number > HighestRate ||
        command.number % RateStep != 0) {
        Fail(words_[next_ - 1],
             "BITS must be one of the slider's rates: " + std::to_string(LowestRate) + ", " +
                 std::to_string(LowestRate + RateStep) + ", ... " + std::to_string(HighestRate) +
                 " (every " + std::to_string(RateStep) + "), not " +
                 Quoted(words_[next_ - 1].text));
    }
}

void LineWords::ReadWrite(ScriptCommand& command) {
    command.kind = Kind::Write;
    command.port = Port();
    command.address = Register();
    command.number = NumberIn("VALUE", 0, 255);
}

void LineWords::ReadExpect(ScriptCommand& command) {
    const Word& what = Take("keys or display");
    // The output then names the command by both words, "expect keys" or "expect display".
    command.name += " " + what.text;
    if (what.text == "keys") {
        command.kind = Kind::ExpectKeys;
        command.port = Port();
        command.number = NumberIn("WORD", 0, 0xffff);
    } else if (what.text == "display") {
        ReadExpectDisplay(command);
    } else {
        Fail(what, "expect takes keys or display, not " + Quoted(what.text));
    }
}

void LineWords::ReadExpectDisplay(ScriptCommand& command) {
    command.port = Port();
    const Word& what = Take("digit or register");
    if (what.text == "digit") {
        command.kind = Kind::ExpectDigit;
        // The position later indexes the snapshot of the expected display, so it must stay below
        // the count.
        command.position = NumberIn("POSITION", 0, chip::PositionCount - 1);
    } else if (what.text == "register") {
        command.kind = Kind::ExpectRegister;
        command.address = Register();
    } else {
        Fail(what, "expect display takes digit or register, not " + Quoted(what.text));
    }
    // "unknown" has to be tried first, since Number would refuse it as not being a number.
    if (TakeIf("unknown")) {
        command.unknown = true;
    } else {
        command.number = NumberIn("VALUE", 0, 255);
    }
}

void LineWords::ReadDemo(ScriptCommand& command) {
    command.kind = Kind::Demo;
    command.port = Port();
    const Word& which = Take("NAME or NUMBER");
    if (const std::optional<int> named = DemoNamed(which.text)) {
        command.demo = *named;
    } else {
        const std::optional<std::int32_t> number = ReadNumber(which.text);
        // command.demo indexes the runner's table of card widths, so a number outside 0 to 8 must
        // not pass.
        if (!number || *number < 0 || *number > 8) {
            Fail(which,
                 "no demonstration " + Quoted(which.text) + ": one of 0 to 8 or " + DemoNameList());
        }
        command.demo = *number;
    }
    ReadDemoSettings(command);
    bool timed = false;
    // One limit at most: in `demo 1 2 for 10s cycles 3` the word "cycles" is left over and
    // ReadCommand refuses it.
    if (TakeIf("for")) {
        command.duration = Duration();
        timed = true;
    } else if (TakeIf("cycles")) {
        command.cycles = static_cast<std::uint32_t>(NumberIn("N", 1, 1000000));
        timed = true;
    }
    // The sign must be a word of its own. In `for 10s&` the unit would be "s&" and the duration is
    // refused.
    command.background = TakeIf("&");
    // Complains about the missing limit only when the line really ends here. If a word is left,
    // say a misspelt "cycle", ExpectEnd names that word instead, which points closer to the
    // mistake.
    if (!timed && !command.background && AtEnd()) {
        FailAtEnd("demo needs `for DURATION` or `cycles N`, or `&` to run in the background");
    }
}

void LineWords::ReadDemoSettings(ScriptCommand& command) {
    // Takes the settings in either order and leaves the first other word for ReadDemo. A setting
    // given twice keeps its last value.
    for (;;) {
        if (TakeIf("lowest")) {
            command.lowest = NumberIn("lowest", 0, chip::PositionCount - 1);
        } else if (TakeIf("width")) {
            command.width = NumberIn("width", 1, chip::PositionCount);
        } else {
            return;
        }
    }
}

void LineWords::ReadFault(ScriptCommand& command) {
    command.kind = Kind::Fault;
    const Word& name = Take("NAME");
    command.text = name.text;
    // The runner tries the same two lookups and takes whatever remains as "open-refused", so a
    // name added here needs its own branch there.
    const bool known = virtualboard::FaultPlan::BridgeFaultNamed(name.text).has_value() ||
                       virtualboard::FaultPlan::FaultNamed(name.text).has_value() ||
                       name.text == "open-refused";
    if (!known) {
        Fail(name, "no fault " + Quoted(name.text) +
                       " (lying-bit-rate, lying-delays, slow-busy, stale-settings-echo, "
                       "key-lines-outputs, status, transfer, pinread, open-refused)");
    }
    const Word& state = Take("on or off");
    if (state.text != "on" && state.text != "off") {
        Fail(state, "fault takes on or off, not " + Quoted(state.text));
    }
    command.on = state.text == "on";
}

}  // namespace script
