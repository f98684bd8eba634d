#pragma once

#include <QObject>
#include <cstdio>
#include <string>

class QWidget;

// A hook for the start-up and idle benchmarks (bench/run), off unless the environment
// variable VT441X_PROBE is set. Then, once the watched window has been painted for the
// first time, it writes one line to standard error:
//     vt441x-tester probe: shown at <steady clock, microseconds> us
// and, when the variable's value is a number of milliseconds above 0, ends the message loop
// that much later. Without the variable it installs nothing and the program is unchanged.
class StartupProbe final : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* Variable = "VT441X_PROBE";

    // `setting`: the variable's value, or null when it is not set.
    StartupProbe(QWidget& window, const char* setting, std::FILE* out = stderr);
    // Reads the variable from the environment.
    explicit StartupProbe(QWidget& window);

    bool Active() const { return active_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void WindowShown();

    QWidget& window_;
    std::FILE* out_;
    bool active_ = false;
    bool shown_ = false;
    int quitAfterMs_ = 0;
};
