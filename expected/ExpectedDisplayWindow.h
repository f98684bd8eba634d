#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "expected/CommandLines.h"
#include "expected/ExpectedDisplay.h"
#include "views/CoalescedWindow.h"

class QCheckBox;
class QComboBox;

namespace views {
class SpiLogView;
}

namespace expected {

class ExpectedPortPanel;

// The window "预期显示": for each port what its chip should show, from the commands the
// program sent it (ExpectedPortPanel), and the SPI traffic with each command in words.
//
// The traffic can be narrowed to one port (the ring of the display shown again through the
// new filter), held (the picture and the traffic stand still while the display goes on
// counting; letting go catches up) and saved as text.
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
    QComboBox* PortFilter() const { return portFilter_; }
    QCheckBox* HoldBox() const { return hold_; }

    // Writes the traffic shown, a line each, as UTF-8 to `path`. False, with why in `error`
    // (in the window's language), when it cannot.
    bool SaveTraffic(const QString& path, QString* error) const;

  private:
    // The ports now, the traffic within LogMs.
    bool Look() override;
    void LookAtLog() override { RefreshTraffic(); }
    std::uint64_t ModelChanges() const override { return display_.Changes(); }
    // True when the display changed since the last look.
    bool RefreshPorts();
    void RefreshTraffic();
    // The transfers kept, shown again from the start through the port filter.
    void ShowTrafficAgain();
    void SetHeld(bool held);
    void AskAndSave();
    // Whether a transfer on `chipSelect` passes the port filter.
    bool Passes(std::uint32_t chipSelect) const;
    QWidget* MakeTrafficBox();

    ExpectedDisplay& display_;
    ExpectedPortPanel* port1_;
    ExpectedPortPanel* port2_;
    views::SpiLogView* traffic_;
    QComboBox* portFilter_ = nullptr;
    QCheckBox* hold_ = nullptr;
    bool held_ = false;
    std::uint64_t changes_ = 0;
    bool refreshed_ = false;
    std::uint64_t lastShown_ = 0;  // sequence of the newest transfer shown
    std::vector<ExpectedDisplay::Traffic> fetched_;
    CommandLines lines_;  // the traffic's commands in words
};

}  // namespace expected
