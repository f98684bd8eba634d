#pragma once

#include <cstdint>
#include <vector>

#include "expected/CommandLines.h"
#include "expected/ExpectedDisplay.h"
#include "views/CoalescedWindow.h"

namespace views {
class SpiLogView;
}

namespace expected {

class ExpectedPortPanel;

// The window "预期显示": for each port what its chip should show, from the commands the
// program sent it (ExpectedPortPanel), and the SPI traffic with each command in words.
//
// It never touches the bus. It looks at the display as a CoalescedWindow does: within
// RefreshMs of a change and again every RefreshMs while each look finds one, on the timer
// only while a digit blinks, the traffic at most every LogMs in one append, nothing while it
// is not shown.
class ExpectedDisplayWindow final : public views::CoalescedWindow {
    Q_OBJECT

  public:
    static constexpr int TrafficLines = 2000;  // kept in the traffic view

    explicit ExpectedDisplayWindow(ExpectedDisplay& display, QWidget* parent = nullptr);
    ~ExpectedDisplayWindow() override;

    // Brings every part of the window up to date now.
    void Refresh();

    ExpectedPortPanel* Port(int port) const { return port == 2 ? port2_ : port1_; }
    views::SpiLogView* TrafficView() const { return traffic_; }

  private:
    // The ports now, the traffic within LogMs.
    bool Look() override;
    void LookAtLog() override { RefreshTraffic(); }
    std::uint64_t ModelChanges() const override { return display_.Changes(); }
    // True when the display changed since the last look.
    bool RefreshPorts();
    void RefreshTraffic();

    ExpectedDisplay& display_;
    ExpectedPortPanel* port1_;
    ExpectedPortPanel* port2_;
    views::SpiLogView* traffic_;
    std::uint64_t changes_ = 0;
    bool refreshed_ = false;
    std::uint64_t lastShown_ = 0;  // sequence of the newest transfer shown
    std::vector<ExpectedDisplay::Traffic> fetched_;
    CommandLines lines_;  // the traffic's commands in words
};

}  // namespace expected
