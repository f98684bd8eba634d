#pragma once

#include <QWidget>
#include <cstdint>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace virtualboard {

class VirtualBoard;
class PortPanel;

// The window of the virtual board ("虚拟板"): both ports with their chips (PortPanel), the
// USB plug, the faults a user can cause and the log of SPI transactions on the wire.
//
// It reads the board only through snapshots and change counters, polled by a timer about
// 25 times a second; widgets change only when what they show changed. Every action goes
// straight to the board, which is thread-safe, so the window never waits for the bus lock.
class VirtualBoardWindow final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int RefreshMs = 40;

    explicit VirtualBoardWindow(VirtualBoard& board, QWidget* parent = nullptr);

    // Brings every part of the window up to date (the timer calls it).
    void Refresh();

    PortPanel* Port(int port) const { return port == 2 ? port2_ : port1_; }

  private:
    QWidget* MakeUsbBox();
    QWidget* MakeFaultBox();
    QWidget* MakeLogBox();
    void RefreshUsb();
    void RefreshLog();

    VirtualBoard& board_;
    PortPanel* port1_;
    PortPanel* port2_;
    QPushButton* plugIn_ = nullptr;
    QPushButton* unplug_ = nullptr;
    QLabel* plugState_ = nullptr;
    QCheckBox* refuseOpen_ = nullptr;
    QLabel* faultsFired_ = nullptr;
    QLabel* counters_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    std::uint64_t boardChanges_ = 0;
    bool refreshed_ = false;
    std::uint64_t logChanges_ = 0;
    std::uint64_t lastLogged_ = 0;  // sequence of the newest record shown
    QTimer* timer_;
};

}  // namespace virtualboard
