// X11, through Qt's own connection to the server: the server reports a window's visibility
// only to a client that selected VisibilityChangeMask on it, which Qt's windows do not.
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

#include "platform/WindowVisibility.h"

namespace platform {
namespace {

xcb_connection_t* QtConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;  // offscreen, Wayland: no window of ours lies on an X server
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

}  // namespace

void WindowVisibility::SelectVisibilityEvents(WId window) {
    xcb_connection_t* connection = QtConnection();
    if (connection == nullptr) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window);
    // A client's event mask on a window is replaced whole: the one Qt chose is read first and
    // kept. One round trip when a window is first shown.
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), nullptr);
    if (reply == nullptr) {
        return;  // the window is gone: nothing to follow
    }
    const std::uint32_t mask = reply->your_event_mask;
    std::free(reply);
    if ((mask & XCB_EVENT_MASK_VISIBILITY_CHANGE) != 0) {
        return;
    }
    const std::uint32_t selected = mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &selected);
    xcb_flush(connection);
}

std::optional<WindowVisibility::Change> WindowVisibility::ReadVisibilityChange(
    const QByteArray& eventType, const void* message) {
    if (eventType != "xcb_generic_event_t" || message == nullptr) {
        return std::nullopt;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
        case XCB_VISIBILITY_NOTIFY: {
            // Partially obscured is still seen, and drawn.
            const auto* notify = static_cast<const xcb_visibility_notify_event_t*>(message);
            return Change{static_cast<WId>(notify->window),
                          notify->state == XCB_VISIBILITY_FULLY_OBSCURED};
        }
        case XCB_EXPOSE: {
            // A part of the window came into view: not covered, even were its selection of
            // visibility changes lost (Qt choosing its window's events anew).
            const auto* expose = static_cast<const xcb_expose_event_t*>(message);
            return Change{static_cast<WId>(expose->window), false};
        }
        default:
            return std::nullopt;
    }
}

}  // namespace platform
