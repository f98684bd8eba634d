#pragma once

#include <qwindowdefs.h>
#include <QAbstractNativeEventFilter>
#include <functional>
#include <optional>

namespace platform {

// Whether a top-level window lies wholly under other windows, as the window system tells it:
// a window no one can see need not be drawn, though Qt still counts it exposed. On X11 the
// server sends a window that selected them its visibility changes (unobscured, partially
// obscured, fully obscured); Watch selects them, keeping the events Qt selected. An expose of
// the window (a part of it came into view) also ends its cover. Elsewhere (Windows, Qt's
// offscreen platform, Wayland) no such change comes and the window is never covered, so it
// is drawn as any shown window is.
//
// The filter installs itself on the application while it lives and runs on its thread.
class WindowVisibility final : public QAbstractNativeEventFilter {
  public:
    // `changed` is called after each change of Covered().
    explicit WindowVisibility(std::function<void()> changed);
    ~WindowVisibility() override;
    WindowVisibility(const WindowVisibility&) = delete;
    WindowVisibility& operator=(const WindowVisibility&) = delete;

    // The window was shown: its native window is followed, and counts as not covered until
    // the window system says otherwise (after a map it says at once).
    void Watch(WId window);
    // The window was hidden: nothing is known of it until it is watched again.
    void Forget();
    bool Covered() const { return covered_; }

    // Takes nothing from Qt: the event goes on to it whatever it says.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    struct Change {
        WId window;
        bool covered;
    };
    // What the system's files provide: the selection of a native window's visibility changes
    // (nothing where there are none), and the change a native event carries, if it is one.
    static void SelectVisibilityEvents(WId window);
    static std::optional<Change> ReadVisibilityChange(const QByteArray& eventType,
                                                      const void* message);

    void Set(bool covered);

    std::function<void()> changed_;
    std::optional<WId> watched_;   // the native window followed while the window is shown
    std::optional<WId> selected_;  // the last native window whose changes were selected
    bool covered_ = false;
};

}  // namespace platform
