// Systems without an X server: their window managers' close requests are Qt's alone.
#include "platform/X11BlockedClose.h"

namespace platform {

X11BlockedClose::X11BlockedClose(std::uint32_t protocolsAtom, std::uint32_t deleteWindowAtom)
    : protocolsAtom_(protocolsAtom), deleteWindowAtom_(deleteWindowAtom) {}

std::unique_ptr<X11BlockedClose> X11BlockedClose::InstallOn(QCoreApplication& /*app*/) {
    return nullptr;
}

bool X11BlockedClose::nativeEventFilter(const QByteArray& /*eventType*/, void* /*message*/,
                                        qintptr* /*result*/) {
    return false;
}

}  // namespace platform
