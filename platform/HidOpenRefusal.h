#pragma once

#include <string>

namespace platform {

// Why the system refused to open the HID device at `path` (hidapi's path for it), asked right
// after hidapi's own open failed by opening it once more as hidapi does.
enum class HidOpenRefusal {
    Other,                 // anything else, or nothing the system tells apart
    HeldByAnotherProgram,  // Windows: another program opened it for itself alone
};

// On Windows a HID device has no permissions per user: an open that is refused with a sharing
// violation or access denied finds the device held by another program. Elsewhere (Linux's
// hidraw lets several programs open a node; its permissions are HidrawPresence's) always
// Other.
HidOpenRefusal WhyHidOpenRefused(const std::string& path);

}  // namespace platform
