/*
 * Parses log text line by line into entries, noting a trouble for each line that does not fit and
 * reading on. ParseLine takes the milliseconds and lets the second word decide the kind of line; a
 * transfer's remaining words go to ParseTransfer. Words are views into the line, so it must stay
 * unchanged while it is parsed.
 */
#include "spilog/SpiLogReader.h"

#include <charconv>

namespace {

// The words of a line, one at a time.
class Words {
  public:
    explicit Words(std::string_view line) : rest_(line) {}
    bool Next(std::string_view& word) {
        // A run of spaces separates like a single one; `word` keeps its old value when nothing is
        // left.
        const std::size_t start = rest_.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            return false;
        }
        rest_.remove_prefix(start);
        const std::size_t end = rest_.find(' ');
        word = rest_.substr(0, end);
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end);
        return true;
    }

  private:
    std::string_view rest_;
};

template <typename Number>
bool ToNumber(std::string_view text, Number& value, int base = 10) {
    if (text.empty()) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The number must fill the whole text: "12x" fails at the x, and so does a value too large for
    // the type or a minus sign for an unsigned one.
    return error == std::errc() && end == text.data() + text.size();
}

// Changes `word` only on a match, so callers can try one prefix after another.
bool TakePrefix(std::string_view& word, std::string_view prefix) {
    if (word.substr(0, prefix.size()) != prefix) {
        return false;
    }
    word.remove_prefix(prefix.size());
    return true;
}

// The bytes after "tx=" / "rx=" up to the next part; false on a word that is no byte.
bool ParseTransfer(Words& words, std::string_view word, SpiLogRecord& record, std::string& why) {
    std::vector<std::uint8_t>* into = nullptr;
    bool seenRx = false;
    // The word passed in still carries "tx=". Once a prefix is taken off, the rest of that word is
    // read like any other byte: "tx=1b 27 rx=ff" puts 1b and 27 into tx, then ff into rx.
    do {
        if (TakePrefix(word, "result=")) {
            if (!seenRx || !ToNumber(word, record.result) || record.result == 0) {
                why = "a result that is not a failure's number after the received bytes";
                return false;
            }
            // The comma expression sets `why` and yields false when another word follows.
            return !words.Next(word) || (why = "words after the result", false);
        }
        if (TakePrefix(word, "tx=")) {
            into = &record.tx;
        } else if (TakePrefix(word, "rx=")) {
            // Also refuses a second "rx=", as `into` then points at rx already.
            if (into != &record.tx) {
                why = "received bytes before the bytes sent";
                return false;
            }
            into = &record.rx;
            seenRx = true;
        }
        std::uint8_t byte = 0;
        // An empty word is what a bare "tx=" or "rx=" leaves, and stands for no bytes, as in a
        // failed transfer.
        if (into == nullptr || (!word.empty() && (word.size() != 2 || !ToNumber(word, byte, 16)))) {
            // Appended piece by piece: GCC 12 at -O3 takes "..." + std::string for an overlap.
            why.assign(1, '"').append(word).append("\" is not a byte in hex");
            return false;
        }
        if (!word.empty()) {
            into->push_back(byte);
        }
    } while (words.Next(word));
    if (!seenRx) {
        why = "no received bytes (rx=)";
        return false;
    }
    return true;
}

}  // namespace

bool SpiLogReader::ParseLine(std::string_view line, Entry& entry, std::string& why) {
    // Bytes are appended later, so what an earlier line left must go first. After a false return
    // the entry may be partly filled.
    entry = {};
    Words words(line);
    std::string_view word;
    if (!words.Next(word) || !ToNumber(word, entry.record.ms) || entry.record.ms < 0) {
        why = "no milliseconds at the start";
        return false;
    }
    if (!words.Next(word)) {
        why = "nothing after the milliseconds";
        return false;
    }
    if (word == "open") {
        entry.record.opened = true;
        return !words.Next(word) || (why = "words after \"open\"", false);
    }
    if (word == "lost-connection") {
        entry.record.lostConnection = true;
        return !words.Next(word) || (why = "words after \"lost-connection\"", false);
    }
    // Such an entry sets neither mark, so its record.IsTransfer() is true; `lost` above 0 tells it
    // from a transfer.
    if (TakePrefix(word, "lost=")) {
        if (!ToNumber(word, entry.lost) || entry.lost == 0) {
            why = "a count of lost transfers that is not a number above 0";
            return false;
        }
        return !words.Next(word) || (why = "words after the count lost", false);
    }
    if (!TakePrefix(word, "cs=") || !ToNumber(word, entry.record.chipSelect)) {
        why = "neither a transfer (cs=), an open, a lost connection nor a count lost";
        return false;
    }
    if (!words.Next(word)) {
        why = "no bytes sent (tx=)";
        return false;
    }
    // Only looked at here, because ParseTransfer takes the prefix off itself.
    if (word.substr(0, 3) != "tx=") {
        why = "no bytes sent (tx=) after the chip select";
        return false;
    }
    return ParseTransfer(words, word, entry.record, why);
}

SpiLogReader::Result SpiLogReader::Read(std::istream& in, const std::string& name) {
    Result result;
    std::uint64_t number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Left in place, the '\r' of a "\r\n" ending would stick to the last word and spoil it.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        Entry entry;
        std::string why;
        if (ParseLine(line, entry, why)) {
            // Skipped empty lines are counted too, so the sequence is the line's place in the
            // input and can have gaps.
            entry.record.sequence = number;
            result.entries.push_back(std::move(entry));
        } else {
            result.troubles.push_back(name + ":" + std::to_string(number) + ": " + why);
        }
    }
    return result;
}
