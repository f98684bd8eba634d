// The sentence for a window that finds no display: which display was asked for, quoted as
// the environment gave it, and what runs without one.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/NoDisplayMessage.h"

namespace {

struct DisplayRow {
    std::map<std::string, std::string> variables;
    const char* asked;
};

const DisplayRow kRows[] = {
    {{}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
    {{{"DISPLAY", ":99"}}, "DISPLAY is \":99\""},
    {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
     "WAYLAND_DISPLAY is \"wayland-0\", DISPLAY is \":0\""},
    {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":1\n"}},
     "QT_QPA_PLATFORM is \"xcb\", DISPLAY is \":1\\n\""},
};

TEST(NoDisplayMessage, NamesTheDisplayAndWhatRunsWithoutOne) {
    for (const DisplayRow& row : kRows) {
        SCOPED_TRACE(row.asked);
        const std::string text = NoDisplayMessage([&row](const char* name) {
            const auto found = row.variables.find(name);
            return found != row.variables.end() ? found->second : std::string();
        });
        EXPECT_EQ(text, std::string("vt441x-tester: no display can be opened (") + row.asked +
                            "): the window needs one; --check-board and --script run without "
                            "one\n");
    }
}

}  // namespace
