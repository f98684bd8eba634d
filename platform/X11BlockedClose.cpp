/*
 * Lets a window manager's close request reach a window that a modal window blocks. InstallOn looks
 * up the two atoms and registers the filter; nativeEventFilter then recognises the request by
 * them, finds the Qt window by its X id and, if BlockedByModal holds, queues the close. Everything
 * else returns false and goes on to Qt.
 */
#include "platform/X11BlockedClose.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

// Waits for the server's reply; the 0 asks it to create the atom if the name is new. A failed
// request gives XCB_ATOM_NONE.
std::uint32_t InternAtom(xcb_connection_t* connection, std::string_view name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const std::uint32_t atom = reply != nullptr ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
    // The caller owns an xcb reply and frees it; a null one is harmless here.
    std::free(reply);
    return atom;
}

QWindow* TopLevelWindowOf(xcb_window_t id) {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // handle() comes first because winId() would create a native window where there is none
        // yet.
        if (window->handle() != nullptr && window->winId() == id) {
            return window;
        }
    }
    return nullptr;
}

// Blocked by the modal window shown: neither that window nor one of its own.
bool BlockedByModal(const QWindow& window) {
    const QWindow* modal = QGuiApplication::modalWindow();
    if (modal == nullptr || !window.isVisible()) {
        return false;
    }
    // Climbs the transient parents, so a dialog opened from the modal window counts as its own and
    // is not blocked.
    for (const QWindow* w = &window; w != nullptr; w = w->transientParent()) {
        if (w == modal) {
            return false;
        }
    }
    return true;
}

}  // namespace

X11BlockedClose::X11BlockedClose(std::uint32_t protocolsAtom, std::uint32_t deleteWindowAtom)
    : protocolsAtom_(protocolsAtom), deleteWindowAtom_(deleteWindowAtom) {}

// The caller must keep the returned filter for as long as it should work, since destroying it
// removes it from the application. Null when the application does not run on X11.
std::unique_ptr<X11BlockedClose> X11BlockedClose::InstallOn(QCoreApplication& app) {
    auto* gui = qobject_cast<QGuiApplication*>(&app);
    auto* x11 =
        gui != nullptr ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return nullptr;
    }
    auto filter =
        std::make_unique<X11BlockedClose>(InternAtom(x11->connection(), "WM_PROTOCOLS"),
                                          InternAtom(x11->connection(), "WM_DELETE_WINDOW"));
    app.installNativeEventFilter(filter.get());
    return filter;
}

bool X11BlockedClose::nativeEventFilter(const QByteArray& eventType, void* message,
                                        qintptr* /*result*/) {
    if (eventType != "xcb_generic_event_t" || message == nullptr) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, as a window manager's request is; it is
    // masked off so that the type still matches.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
        return false;
    }
    const auto* request = static_cast<const xcb_client_message_event_t*>(message);
    // The test for XCB_ATOM_NONE keeps a failed lookup from matching a message whose type is 0.
    if (request->format != 32 || request->type != protocolsAtom_ ||
        request->data.data32[0] != deleteWindowAtom_ || protocolsAtom_ == XCB_ATOM_NONE) {
        return false;
    }
    QWindow* window = TopLevelWindowOf(request->window);
    if (window == nullptr || !BlockedByModal(*window)) {
        return false;  // Qt closes it as usual
    }
    // Not from inside the native event's dispatch; dropped if the window is gone by then.
    // A close that the program makes itself passes the modal box.
    QMetaObject::invokeMethod(
        window, [window] { window->close(); }, Qt::QueuedConnection);
    // Keeps Qt from handling the same request again.
    return true;
}

}  // namespace platform
