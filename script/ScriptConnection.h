#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "monitor/MonitorWindow.h"

namespace script {

// What the connection monitor tells a script in place of the main window: whether the
// bridge is connected, the chip select each port is bound to, why the bridge cannot be used.
// User-interface thread only, as every monitor call.
class ScriptConnection final : public MonitorWindow {
  public:
    bool Connected() const { return connected_; }
    // The chip select the monitor bound `port` to (1 or 2); 0 before the first connection.
    std::int32_t ChipSelectOf(int port) const { return chipSelects_[port == 2 ? 1 : 0]; }
    // How many times the monitor announced a connection.
    int Connections() const { return connections_; }
    // The reason the status tooltip would show, and the advice after it.
    const std::string& Reason() const { return reason_; }
    const std::string& Advice() const { return advice_; }

    void SetStatusText(std::string_view) override {}
    void SetConnectedSymbolVisible(bool visible) override;
    void SetStatusTooltip(std::string_view text) override { reason_ = std::string(text); }
    void SetStatusAdvice(std::string_view text) override { advice_ = std::string(text); }
    void BindCard(std::int32_t port, std::int32_t chipSelect) override;
    void SetTrackBarPosition(int) override {}
    void SetCardButtonsEnabled(std::int32_t, bool) override {}
    void ShowCardKeys(std::int32_t, std::uint16_t) override {}

  private:
    bool connected_ = false;
    std::array<std::int32_t, 2> chipSelects_{};
    int connections_ = 0;
    std::string reason_;
    std::string advice_;
};

}  // namespace script
