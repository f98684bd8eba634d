#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// Lines read from a descriptor as they arrive (a pipe, a terminal, a file), without ever
// waiting longer than asked: a caller polls, runs what else it must, and polls again. The
// descriptor's flags are left as they are (it is shared with the parent process); a line
// longer than MaxLineBytes is cut there.
class InputLines {
  public:
    static constexpr std::size_t MaxLineBytes = 64 * 1024;

    explicit InputLines(int descriptor) : descriptor_(descriptor) {}

    // Reads what has arrived, waiting at most `wait` for something to. True when a whole
    // line is ready (Next) or the input has ended.
    bool Poll(std::chrono::milliseconds wait);
    // The next whole line, without its end; at the end of the input, what is left of a last
    // line without an end.
    std::optional<std::string> Next();
    // True once the input has ended (or failed) and every line was taken.
    bool Ended() const { return ended_ && pending_.empty(); }

  private:
    bool HasLine() const;

    // Where the system cannot wait for a descriptor to become readable (Windows), a thread of
    // its own reads it and hands over what arrived; unused where it can.
    struct Reader;

    int descriptor_;
    std::string pending_;
    bool ended_ = false;
    std::shared_ptr<Reader> reader_;
};

}  // namespace platform
