#pragma once

#include <cstdint>

#include "bus/BitRateScale.h"
#include "bus/BridgeLibrary.h"
#include "bus/SpiBus.h"
#include "chip/TextMark.h"
#include "monitor/MonitorWindow.h"
#include "platform/TThread.h"

// The connection monitor: every 50 ms it looks for the bridge, opens and configures it when
// it is plugged in, tells the window when it comes and goes, and reads a port's key word when
// that port's key line changes. The key lines and the ports' chip selects are the bus's
// wiring (SpiBus::Wiring).
//
// All bus calls are made holding the bus (SpiBus::Hold); every change to the window is handed to
// the user-interface thread and waited for with the lock released, so a user-interface handler that
// waits for the lock never waits for a monitor that waits for the user-interface thread.
class TPeriodicCheck final : public TThread {
  public:
    static constexpr unsigned PollPeriodMs = 50;
    static constexpr std::int32_t BridgeIndex = 0;
    static constexpr std::uint32_t ConnectBitRate = bitrate::ConnectBitRate;
    static constexpr int ConnectPosition = bitrate::ConnectPosition;

    static constexpr const char* ConnectedText = QT_TRANSLATE_NOOP("vt441x", "已连接");
    static constexpr const char* NotConnectedText = QT_TRANSLATE_NOOP("vt441x", "未连接");
    // The status tooltip's advice after a bridge error while the bridge stays plugged in.
    static constexpr const char* ReplugText =
        QT_TRANSLATE_NOOP("vt441x", "接口板出错，请拔下后重新插入");

    TPeriodicCheck(bool createSuspended, SpiBus& bus, MonitorWindow& window);
    ~TPeriodicCheck() override;

    // One monitoring step. Runs on the monitor thread; a test may call it directly on a
    // monitor created suspended.
    void Poll();

    // Reads the key word of `port`'s chip as the monitor does when its key line changes, on
    // the channel of a hold of the bus.
    static std::uint16_t ReadKeys(TSpiChannel& channel, std::int32_t port);

    // Read-only views for tests and diagnostics.
    bool IsAttached() const { return Attached; }
    std::uint32_t LastKeyLines() const { return KeyLines; }

  protected:
    void Execute() override;

  private:
    enum class ConnectionChange { None, Connect, Disconnect, BridgeFailed };

    ConnectionChange CheckConnection();            // holds the bus
    void AnnounceChange(ConnectionChange change);  // bus released
    void WatchKeyLines();

    // Run on the user-interface thread through Synchronize.
    void ShowConnected();
    void ShowDisconnected();
    void ShowKeys1();
    void ShowKeys2();

    SpiBus& Bus;
    MonitorWindow& Window;
    BridgeLibrary::Handle Handle = 0;
    std::int32_t DeviceCount = 0;
    bool Attached = false;
    // The window shows the connected state. It differs from Attached after a bridge error,
    // which the window is told about once.
    bool ShowsConnected = false;
    std::uint32_t KeyLines;  // both lines high before the first sample
    std::uint16_t KeyValue = 0;
};
