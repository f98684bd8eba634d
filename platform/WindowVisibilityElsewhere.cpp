// Systems without an X server: no window is ever told covered, so each is drawn while shown.
#include "platform/WindowVisibility.h"

namespace platform {

void WindowVisibility::SelectVisibilityEvents(WId /*window*/) {}

std::optional<WindowVisibility::Change> WindowVisibility::ReadVisibilityChange(
    const QByteArray& /*eventType*/, const void* /*message*/) {
    return std::nullopt;
}

}  // namespace platform
