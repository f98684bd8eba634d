#pragma once

#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "spilog/SpiLog.h"
#include "views/CoalescedWindow.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace views {
class SpiLogView;
}

namespace virtualboard {

class VirtualBoard;
class PortPanel;

// The window of the virtual board ("虚拟板"): both ports with their chips (PortPanel), the
// USB plug, the faults a user can cause and the log of SPI transactions on the wire.
//
// It reads the board only through snapshots and change counters; widgets change only when
// what they show changed. It looks at the board as a CoalescedWindow does: within RefreshMs
// of a change, on the timer only while a digit blinks, the SPI log at most every LogMs in one
// append, nothing while it is not shown. The counters of the USB box are looked at once a
// second of the clock (platform::CurrentClock), not with the looks, and shown again when
// traffic other than the monitor's pin reads moved them; Refresh shows them at once.
// Every action goes straight to the board, which is thread-safe, so the window never waits
// for the bus lock.
class VirtualBoardWindow final : public views::CoalescedWindow {
    Q_OBJECT

  public:
    static constexpr int CountersMs = 1000;

    explicit VirtualBoardWindow(VirtualBoard& board, QWidget* parent = nullptr);
    ~VirtualBoardWindow() override;

    // Brings every part of the window up to date (the timer calls it).
    void Refresh();

    PortPanel* Port(int port) const { return port == 2 ? port2_ : port1_; }
    views::SpiLogView* Log() const { return log_; }
    // Lines the log shows under each transfer's line (its commands in words); none without
    // one. Applies to the transfers shown from then on. It runs with the wire log locked, so
    // it must be quick and must not use the log.
    void SetLogDescriber(std::function<QStringList(const SpiLog::Record&)> describe);

  private:
    // The chips and the USB box now, the log within LogMs.
    bool Look() override;
    void LookAtLog() override { RefreshLog(); }
    std::uint64_t ModelChanges() const override;
    QWidget* MakeUsbBox();
    QWidget* MakeFaultBox();
    QWidget* MakeLogBox();
    void RefreshPlug();
    void RefreshCounters(bool now);
    void RefreshLog();
    void RefreshChanged();

    VirtualBoard& board_;
    PortPanel* port1_;
    PortPanel* port2_;
    QPushButton* plugIn_ = nullptr;
    QPushButton* unplug_ = nullptr;
    QLabel* plugState_ = nullptr;
    QCheckBox* refuseOpen_ = nullptr;
    QLabel* faultsFired_ = nullptr;
    QLabel* counters_ = nullptr;
    views::SpiLogView* log_ = nullptr;
    std::function<QStringList(const SpiLog::Record&)> describe_;
    std::uint64_t boardChanges_ = 0;
    bool refreshed_ = false;
    std::uint64_t logChanges_ = 0;
    std::uint64_t lastLogged_ = 0;  // sequence of the newest record shown
    bool plugShown_ = false;
    bool pluggedShown_ = false;
    bool countersShown_ = false;
    std::int64_t countersShownMs_ = 0;  // the clock when the counters were last shown
    std::optional<std::array<std::uint64_t, 3>> faultsShown_;  // fired: status, transfer, pin
    std::uint64_t shownTraffic_ = 0;  // exchanges other than pin reads, when last shown
    QTimer* countersTimer_;           // the USB box's counters, which move with every exchange
};

}  // namespace virtualboard
