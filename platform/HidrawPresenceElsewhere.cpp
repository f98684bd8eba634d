// Systems without hidraw: hidapi's paths name no file, so nothing here can tell more than
// hidapi's own answers (an open that fails, a read or write that fails once the device has
// gone).
#include "platform/HidrawPresence.h"

namespace platform {

bool HidrawAccessDenied(const std::string& /*path*/) {
    return false;
}

bool HidrawNodeGone(const std::string& /*path*/) {
    return false;
}

std::string HidrawDeviceOf(const std::string& /*path*/) {
    return {};
}

std::optional<NodeDirectoryStamp> NodeDirectoryStampOf(const std::string& /*directory*/) {
    return std::nullopt;
}

}  // namespace platform
