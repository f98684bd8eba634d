#pragma once

#include <string>

namespace platform {

// While it lives, a fatal message from Qt (the application object that finds no display, or
// no platform plugin that starts) ends the program with exit status 2 after writing `text`
// on the standard error, in place of Qt's own advice and its abort. Other messages go on to
// the handler that was installed before. One at a time, on the main thread, around the
// making of the application object.
class QtStartFailure {
  public:
    explicit QtStartFailure(std::string text);
    ~QtStartFailure();
    QtStartFailure(const QtStartFailure&) = delete;
    QtStartFailure& operator=(const QtStartFailure&) = delete;

    static constexpr int ExitStatus = 2;
};

}  // namespace platform
