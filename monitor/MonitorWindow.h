#pragma once

#include <cstdint>
#include <string_view>

// The main window as the connection monitor sees it: the status symbol and text, the bit-rate
// track bar and the two port cards. Every call is made on the user-interface thread (the
// monitor hands them over), so an implementation touches its controls directly.
class MonitorWindow {
  public:
    virtual ~MonitorWindow() = default;

    // Caption of the connection text (UTF-8).
    virtual void SetStatusText(std::string_view text) = 0;
    // Shows or hides the "connected" symbol that covers the "not connected" one.
    virtual void SetConnectedSymbolVisible(bool visible) = 0;
    // Tooltip of the connection text: why the bridge cannot be used, or empty (UTF-8).
    virtual void SetStatusTooltip(std::string_view text) = 0;
    // What the user can do about it, shown in the same tooltip after the reason, or empty
    // (UTF-8, a text to translate).
    virtual void SetStatusAdvice(std::string_view text) = 0;
    // Binds the card of `port` (1 or 2) to the window's bus with its chip select.
    virtual void BindCard(std::int32_t port, std::int32_t chipSelect) = 0;
    // Moves the bit-rate track bar; the window reacts as to any other move.
    virtual void SetTrackBarPosition(int position) = 0;
    // Enables or disables Start, Stop and Send of the card of `port`, in that order.
    virtual void SetCardButtonsEnabled(std::int32_t port, bool enabled) = 0;
    // Shows a key word on the card of `port`.
    virtual void ShowCardKeys(std::int32_t port, std::uint16_t keys) = 0;
};
