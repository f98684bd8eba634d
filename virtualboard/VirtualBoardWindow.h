#pragma once

#include <QStringList>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>

#include "bus/SpiLog.h"

#include "platform/MainThread.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace virtualboard {

class VirtualBoard;
class PortPanel;
class SpiLogView;

// The window of the virtual board ("虚拟板"): both ports with their chips (PortPanel), the
// USB plug, the faults a user can cause and the log of SPI transactions on the wire.
//
// It reads the board only through snapshots and change counters; widgets change only when
// what they show changed. The board tells the window when something changed (from any
// thread, through a posted event), and the window then looks within RefreshMs, so it looks
// at most about 25 times a second and an idle board costs it nothing; only while a digit
// blinks does it look on a timer. The SPI log is brought up to date at most every LogMs, in
// one append. The counters of the USB box are looked at once a second and shown again when
// traffic other than the monitor's pin reads moved them.
// A hidden window looks at nothing, and looks at everything again when it is shown.
// Every action goes straight to the board, which is thread-safe, so the window never waits
// for the bus lock.
class VirtualBoardWindow final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int RefreshMs = 40;
    static constexpr int LogMs = 100;
    static constexpr int CountersMs = 1000;

    explicit VirtualBoardWindow(VirtualBoard& board, QWidget* parent = nullptr);
    ~VirtualBoardWindow() override;

    // Brings every part of the window up to date (the timer calls it).
    void Refresh();

    PortPanel* Port(int port) const { return port == 2 ? port2_ : port1_; }
    SpiLogView* Log() const { return log_; }
    // Lines the log shows under each transfer's line (its commands in words); none without
    // one. Applies to the transfers shown from then on. It runs with the wire log locked, so
    // it must be quick and must not use the log.
    void SetLogDescriber(std::function<QStringList(const SpiLog::Record&)> describe);
    // True while a look at the board is due (tests): never for an idle board.
    bool LookScheduled() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* MakeUsbBox();
    QWidget* MakeFaultBox();
    QWidget* MakeLogBox();
    void RefreshUsb();
    void RefreshLog();
    // What a look on the timer does: the chips and the USB box now, the log within LogMs.
    void RefreshChanged();
    // Any thread: the board changed; a look follows within RefreshMs, posted through the
    // window's liveness token.
    void BoardChanged(const platform::LivenessToken::Watch& watch);
    void RefreshSoon();
    void RefreshAndGoOnWhileBlinking();

    VirtualBoard& board_;
    PortPanel* port1_;
    PortPanel* port2_;
    QPushButton* plugIn_ = nullptr;
    QPushButton* unplug_ = nullptr;
    QLabel* plugState_ = nullptr;
    QCheckBox* refuseOpen_ = nullptr;
    QLabel* faultsFired_ = nullptr;
    QLabel* counters_ = nullptr;
    SpiLogView* log_ = nullptr;
    std::function<QStringList(const SpiLog::Record&)> describe_;
    std::uint64_t boardChanges_ = 0;
    bool refreshed_ = false;
    std::uint64_t logChanges_ = 0;
    std::uint64_t lastLogged_ = 0;  // sequence of the newest record shown
    bool countersShown_ = false;
    QString faultsShown_;
    std::uint64_t shownTraffic_ = 0;  // exchanges other than pin reads, when last shown
    QTimer* timer_;                   // single shot: the next look
    QTimer* logTimer_;                // single shot: the log's next append
    QTimer* countersTimer_;           // the USB box's counters, which move with every exchange
    std::atomic<bool> changePosted_{false};
    platform::LivenessToken liveness_;  // what was posted to a window gone is dropped
};

}  // namespace virtualboard
