#pragma once

#include <QLabel>
#include <QSlider>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bus/BitRateScale.h"
#include "bus/BridgeLibrary.h"
#include "bus/SpiBus.h"
#include "bus/Unit1.h"
#include "monitor/MonitorWindow.h"
#include "monitor/PeriodicCheck.h"
#include "platform/MainThread.h"
#include "platform/TCriticalSection.h"
#include "platform/TImage.h"
#include "session/Session.h"

class TTestCard;

// The main window: the connection status, the bit-rate track bar and the test cards of the
// two ports. Tab visits the track bar, then each card's controls as they stand; Ctrl+Q (and
// the platform's close and quit keys) closes the window as its close box does. It builds the
// session that owns the bus (the one SPI channel, the bus lock and the connection flag that every
// bus user consults), the connection monitor and the running demonstrations.
class TForm1 : public QWidget, public MonitorWindow {
    Q_OBJECT
    // Built first: Connected, BusLock and Channel below refer into its bus.
    std::unique_ptr<Session> session_;

  public:
    static constexpr int ClientWidth = 668;
    static constexpr int ClientHeight = 661;
    static constexpr int RateBase = bitrate::RateBaseKbit;  // kbit/s = RateBase - position
    // How long closing waits for the monitor and the running demonstrations to end. A poll
    // and a demonstration step end within a second, so this is never reached in practice.
    static constexpr std::chrono::milliseconds RunnerStopTimeout{1500};

    static constexpr const char* Caption = "Vantrel VT441x Tester V1.1";

    // Makes the global Form1 refer to the window while its constructor runs; resets it when
    // the constructor fails. The monitor starts at the end of construction.
    // `wiring`: the board's, for the channel (see Session).
    TForm1(QWidget* owner, BridgeLibrary& bridge, const board::BoardWiring& wiring = {});
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Controls, in declaration order.
    QLabel* Label1 = nullptr;       // connection status text; its tooltip says why not
    QSlider* TrackBar1 = nullptr;   // SPI bit rate (RateBase - position, kbit/s)
    QLabel* Label2 = nullptr;       // bit-rate readout under the track bar
    TImage* Image_black = nullptr;  // "connected" USB symbol, covers Image_grey
    TImage* Image_grey = nullptr;   // "not connected" USB symbol
    // The rate scale beside the track bar, one label per mark (kbit/s).
    QLabel* Label_24 = nullptr;
    QLabel* Label_128 = nullptr;
    QLabel* Label_64 = nullptr;
    QLabel* Label_32 = nullptr;
    QLabel* Label_40 = nullptr;
    QLabel* Label_48 = nullptr;
    QLabel* Label_56 = nullptr;
    QLabel* Label_120 = nullptr;
    QLabel* Label_112 = nullptr;
    QLabel* Label_104 = nullptr;
    QLabel* Label_96 = nullptr;
    QLabel* Label_88 = nullptr;
    QLabel* Label_80 = nullptr;
    QLabel* Label_72 = nullptr;
    QLabel* Label3 = nullptr;  // caption of the track bar
    TImage* Image_port1 = nullptr;
    TImage* Image_port2 = nullptr;

    // The bus, by the names the rest of the program knows: the connection flag, the bus lock,
    // and the channel's read-only views (the channel itself is reached by holding the bus).
    std::atomic<bool>& Connected;
    TCriticalSection& BusLock;
    const TSpiChannel& Channel;
    SpiBus& Bus() { return session_->Bus(); }
    // The bus, the monitor and the running demonstrations.
    Session& TheSession() { return *session_; }
    // The connection monitor while it runs; null once the close has ended it.
    TPeriodicCheck* Monitor() const { return session_->Monitor(); }

    // Objects made in code.
    TTestCard* Card1 = nullptr;
    TTestCard* Card2 = nullptr;

    void FormCreate();
    void TrackBar1Change();
    // Stops the session (the monitor and every running demonstration, RunnerStopTimeout at
    // most), then lets go of the bus (the cards no longer reach it). Runs when the window
    // closes, or from the destructor when it never did.
    void FormClose();
    // True when a thread did not end in time at close: the bus and the bridge must then stay
    // alive until the process ends.
    bool ThreadsRemain() const { return session_->ThreadsRemain(); }

    // What other threads post to the window through this is dropped once the window is gone.
    platform::LivenessToken::Watch Liveness() const { return liveness_.Watched(); }

    // Window as the monitor sees it (user-interface thread).
    void SetStatusText(std::string_view text) override;
    void SetConnectedSymbolVisible(bool visible) override;
    void SetStatusTooltip(std::string_view text) override;
    void SetStatusAdvice(std::string_view text) override;
    void BindCard(std::int32_t port, std::int32_t chipSelect) override;
    void SetTrackBarPosition(int position) override;
    void SetCardButtonsEnabled(std::int32_t port, bool enabled) override;
    void ShowCardKeys(std::int32_t port, std::uint16_t keys) override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateControls();
    QLabel* MakeLabel(const char* text, int left, int top, int width, int height);
    TImage* MakeImage(const char* resource, int left, int top, int width, int height);
    void MakeScaleLabels();
    void MakeTrackBar();
    TTestCard* MakeCard(const char* caption, int left, const TImage* picture);
    // The keyboard and assistive technologies (main_form_access.cpp).
    void OrderTabStops();
    void CreateShortcuts();
    void NameTrackBar();
    void DescribeBitRate();
    TTestCard* CardOf(std::int32_t port) const;
    // The cards go before the session, whose registry of runners they leave.
    void DeleteCards();

    platform::LivenessToken liveness_;

    void ShowStatusTooltip();

    // The status tooltip: why the bridge cannot be used, then what the user can do about it.
    QString statusReason_;
    QString statusAdvice_;
    bool closed_ = false;
    bool busReleased_ = false;  // by FormClose, once nothing runs on the bus any more
};

// The main window; null before it is built and after it is gone. Main thread only.
extern TForm1* Form1;
