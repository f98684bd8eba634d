#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// The standard output of a command that prints and ends (--help, --version, --check-board).
// Each text goes out whole and at once, so that what was printed is out should the process
// be ended next; the first failure is kept, so that the command ends saying the output was
// lost instead of with a status that claims it was printed.
class StandardOutput {
  public:
    static constexpr int WriteFailed = 2;

    explicit StandardOutput(std::FILE* stream = stdout) : stream_(stream) {}

    // Writes and flushes `text`; nothing more once a write failed.
    void Write(std::string_view text);
    // Counts as a failed write for `reason` (an output known to be lost before any write).
    void Lost(std::string reason);
    // `status` when everything was written; otherwise WriteFailed, after one line on the
    // standard error: "vt441x-tester: cannot write to the standard output: " and the reason.
    int ExitStatus(int status) const;

  private:
    std::FILE* stream_;
    bool failed_ = false;
    std::string reason_;
};
