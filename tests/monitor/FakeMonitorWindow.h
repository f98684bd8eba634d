#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/MonitorWindow.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"

// A window that writes down what the monitor asks of it, one short text an event, with the
// connection flag and the time as they were at that moment. Called on the main thread only.
class FakeMonitorWindow final : public MonitorWindow {
  public:
    struct Event {
        std::string what;
        bool connected;  // the connection flag when the event happened
        std::int64_t atMs;
        bool onMainThread;
    };

    explicit FakeMonitorWindow(std::atomic<bool>& connected) : connected_(connected) {}

    // Called after each event is written down (tests act from inside a hand-over with it).
    std::function<void(const Event&)> onEvent;

    std::vector<Event> events;

    std::vector<std::string> What() const {
        std::vector<std::string> out;
        for (const Event& e : events) {
            out.push_back(e.what);
        }
        return out;
    }
    bool ShowsConnected() const { return showsConnected_; }
    void Clear() { events.clear(); }

    void SetStatusText(std::string_view text) override { Note("text " + std::string(text)); }
    void SetConnectedSymbolVisible(bool visible) override {
        showsConnected_ = visible;
        Note(visible ? "symbol shown" : "symbol hidden");
    }
    void SetStatusTooltip(std::string_view text) override { Note("tooltip " + std::string(text)); }
    void SetStatusAdvice(std::string_view text) override { Note("advice " + std::string(text)); }
    void BindCard(std::int32_t port, std::int32_t chipSelect) override {
        Note("bind " + std::to_string(port) + " cs " + std::to_string(chipSelect));
    }
    void SetTrackBarPosition(int position) override {
        Note("track bar " + std::to_string(position));
    }
    void SetCardButtonsEnabled(std::int32_t port, bool enabled) override {
        Note("buttons " + std::to_string(port) + (enabled ? " on" : " off"));
    }
    void ShowCardKeys(std::int32_t port, std::uint16_t keys) override {
        char word[8];
        std::snprintf(word, sizeof word, "%04x", keys);
        Note("keys " + std::to_string(port) + " " + word);
    }

  private:
    void Note(std::string what) {
        events.push_back({std::move(what), connected_.load(), platform::CurrentClock().NowMs(),
                          platform::IsMainThread()});
        if (onEvent) {
            onEvent(events.back());
        }
    }

    std::atomic<bool>& connected_;
    bool showsConnected_ = false;
};
