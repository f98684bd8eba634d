#pragma once

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <vector>

#include "expected/ExpectedDisplay.h"
#include "platform/MainThread.h"

class QTimer;

namespace virtualboard {
class SpiLogView;
}

namespace expected {

class ExpectedPortPanel;

// The window "预期显示": for each port what its chip should show, from the commands the
// program sent it (ExpectedPortPanel), and the SPI traffic with each command in words.
//
// It never touches the bus. The display tells the window when it begins to change (from the
// bus thread, through one hand-over posted with the window's liveness token), and the window
// then looks within RefreshMs, and again every RefreshMs for as long as each look finds a
// change: it looks at most about 25 times a second, a busy bus hands nothing over (so its
// threads pay no heap work for the window), and an idle bus costs it nothing; only while a
// digit blinks does it look on a timer with nothing changing. The traffic is brought up to
// date at most every LogMs, in one append. A hidden window looks at nothing, and looks at
// everything again when it is shown.
class ExpectedDisplayWindow final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int RefreshMs = 40;
    static constexpr int LogMs = 100;
    static constexpr int TrafficLines = 2000;  // kept in the traffic view

    explicit ExpectedDisplayWindow(ExpectedDisplay& display, QWidget* parent = nullptr);
    ~ExpectedDisplayWindow() override;

    // Brings every part of the window up to date now.
    void Refresh();

    ExpectedPortPanel* Port(int port) const { return port == 2 ? port2_ : port1_; }
    virtualboard::SpiLogView* TrafficView() const { return traffic_; }
    // True while a look is due (tests): never while nothing changes.
    bool LookScheduled() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Any thread: the display changed; a look follows within RefreshMs.
    void DisplayChanged(const platform::LivenessToken::Watch& watch);
    void RefreshSoon();
    void RefreshAndGoOnWhileBlinking();
    // True when the display changed since the last look, the window keeping the flag that
    // spares the bus threads their hand-overs; false when it let the flag go.
    bool KeepLooking();
    // True when the display changed since the last look.
    bool RefreshPorts();
    void RefreshTraffic();

    ExpectedDisplay& display_;
    ExpectedPortPanel* port1_;
    ExpectedPortPanel* port2_;
    virtualboard::SpiLogView* traffic_;
    QTimer* timer_;     // single shot: the next look
    QTimer* logTimer_;  // single shot: the traffic's next append
    std::uint64_t changes_ = 0;
    bool refreshed_ = false;
    std::uint64_t lastShown_ = 0;  // sequence of the newest transfer shown
    std::vector<ExpectedDisplay::Traffic> fetched_;
    std::atomic<bool> changePosted_{false};
    platform::LivenessToken liveness_;  // what was posted to a window gone is dropped
};

}  // namespace expected
