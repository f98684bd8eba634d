// Systems where an open HID device does not keep others out.
#include "platform/HidOpenRefusal.h"

namespace platform {

HidOpenRefusal WhyHidOpenRefused(const std::string&) {
    return HidOpenRefusal::Other;
}

}  // namespace platform
