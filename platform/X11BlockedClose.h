#pragma once

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <memory>

class QCoreApplication;

namespace platform {

// The window manager's close request (a WM_DELETE_WINDOW message: the user clicked a
// window's close box) for a window that a modal box blocks. Qt drops such a request, so the
// program would go on running behind the box after the user closed its main window; this
// filter closes that window anyway, as the request would with no box open. For the main
// window that is the program's own close, which also ends the box's loop.
class X11BlockedClose final : public QAbstractNativeEventFilter {
  public:
    // The display's atoms for the WM_PROTOCOLS message and its WM_DELETE_WINDOW request.
    X11BlockedClose(std::uint32_t protocolsAtom, std::uint32_t deleteWindowAtom);

    // Installs a filter on `app` when it shows its windows on an X server; null elsewhere.
    static std::unique_ptr<X11BlockedClose> InstallOn(QCoreApplication& app);

    // True for a close request it took over: the window's close is posted to the event loop.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    std::uint32_t protocolsAtom_;
    std::uint32_t deleteWindowAtom_;
};

}  // namespace platform
