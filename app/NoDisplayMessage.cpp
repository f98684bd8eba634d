#include "app/NoDisplayMessage.h"

#include "platform/QuotedText.h"

namespace {

// The display the platform plugin was sent to, in the words of the variables that chose it.
std::string DisplayAskedFor(const EnvironmentLookup& environment) {
    std::string asked;
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
        const std::string value = environment(name);
        if (!value.empty()) {
            asked += std::string(asked.empty() ? "" : ", ") + name + " is " +
                     platform::QuotedText(value);
        }
    }
    return asked.empty() ? "neither DISPLAY nor WAYLAND_DISPLAY is set" : asked;
}

}  // namespace

std::string NoDisplayMessage(const EnvironmentLookup& environment) {
    return "vt441x-tester: no display can be opened (" + DisplayAskedFor(environment) +
           "): the window needs one; --check-board and --script run without one\n";
}
