// A window is covered while the X server last said it was fully obscured and nothing of it
// was exposed since, and only its own native window's events count; every event goes on to Qt.
#include "platform/WindowVisibility.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QByteArray>
#include <cstdint>

namespace {

constexpr WId Watched = 0x400007;
constexpr WId Other = 0x400009;
constexpr const char* Xcb = "xcb_generic_event_t";

struct Event {
    const char* name;
    const char* type;       // the native event's type, as Qt names it
    std::uint8_t response;  // the X event's code
    WId window;
    std::uint8_t state;  // the visibility it reports
    bool coveredAfter;   // from not covered
};

const Event kEvents[] = {
    {"fully obscured", Xcb, XCB_VISIBILITY_NOTIFY, Watched, XCB_VISIBILITY_FULLY_OBSCURED, true},
    {"sent by a client", Xcb, XCB_VISIBILITY_NOTIFY | 0x80, Watched, XCB_VISIBILITY_FULLY_OBSCURED,
     true},
    {"partially obscured", Xcb, XCB_VISIBILITY_NOTIFY, Watched, XCB_VISIBILITY_PARTIALLY_OBSCURED,
     false},
    {"unobscured", Xcb, XCB_VISIBILITY_NOTIFY, Watched, XCB_VISIBILITY_UNOBSCURED, false},
    {"another window's", Xcb, XCB_VISIBILITY_NOTIFY, Other, XCB_VISIBILITY_FULLY_OBSCURED, false},
    {"another event", Xcb, XCB_PROPERTY_NOTIFY, Watched, XCB_VISIBILITY_FULLY_OBSCURED, false},
    {"another system's", "windows_generic_MSG", XCB_VISIBILITY_NOTIFY, Watched,
     XCB_VISIBILITY_FULLY_OBSCURED, false},
};

struct WindowVisibilityTest : ::testing::Test {
    int changes = 0;
    platform::WindowVisibility visibility{[this] { ++changes; }};

    // As the X server reports it; false: left to Qt.
    bool Deliver(const char* type, std::uint8_t response, WId window, std::uint8_t state) {
        qintptr result = 0;
        if ((response & 0x7f) == XCB_EXPOSE) {  // its window lies elsewhere in the event
            xcb_expose_event_t expose{};
            expose.response_type = response;
            expose.window = static_cast<xcb_window_t>(window);
            expose.width = 10;
            expose.height = 10;
            return visibility.nativeEventFilter(type, &expose, &result);
        }
        xcb_visibility_notify_event_t event{};
        event.response_type = response;
        event.window = static_cast<xcb_window_t>(window);
        event.state = state;
        return visibility.nativeEventFilter(type, &event, &result);
    }
    bool Deliver(std::uint8_t state) { return Deliver(Xcb, XCB_VISIBILITY_NOTIFY, Watched, state); }
};

TEST_F(WindowVisibilityTest, OnlyTheWatchedWindowFullyObscuredIsCovered) {
    for (const Event& e : kEvents) {
        SCOPED_TRACE(e.name);
        visibility.Watch(Watched);
        ASSERT_FALSE(visibility.Covered());
        changes = 0;
        EXPECT_FALSE(Deliver(e.type, e.response, e.window, e.state));
        EXPECT_EQ(visibility.Covered(), e.coveredAfter);
        EXPECT_EQ(changes, e.coveredAfter ? 1 : 0);
        visibility.Forget();
    }
}

// An expose (a part of the window came into view) uncovers it as well: it comes after the
// server's own word, and still comes were that word no longer selected.
TEST_F(WindowVisibilityTest, EachChangeIsToldOnceAndARepeatIsNot) {
    struct Step {
        std::uint8_t response;
        std::uint8_t state;
        bool covered;
        int told;
    };
    const Step steps[] = {
        {XCB_VISIBILITY_NOTIFY, XCB_VISIBILITY_FULLY_OBSCURED, true, 1},
        {XCB_VISIBILITY_NOTIFY, XCB_VISIBILITY_FULLY_OBSCURED, true, 1},
        {XCB_VISIBILITY_NOTIFY, XCB_VISIBILITY_PARTIALLY_OBSCURED, false, 2},
        {XCB_VISIBILITY_NOTIFY, XCB_VISIBILITY_UNOBSCURED, false, 2},
        {XCB_VISIBILITY_NOTIFY, XCB_VISIBILITY_FULLY_OBSCURED, true, 3},
        {XCB_VISIBILITY_NOTIFY, XCB_VISIBILITY_UNOBSCURED, false, 4},
        {XCB_VISIBILITY_NOTIFY, XCB_VISIBILITY_FULLY_OBSCURED, true, 5},
        {XCB_EXPOSE, 0, false, 6},
        {XCB_EXPOSE, 0, false, 6},
    };
    visibility.Watch(Watched);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.told);
        EXPECT_FALSE(Deliver(Xcb, step.response, Watched, step.state));
        EXPECT_EQ(visibility.Covered(), step.covered);
        EXPECT_EQ(changes, step.told);
    }
}

// Hidden, a window is not followed: what it was told last says nothing once it is shown
// again, and a change for its native window meanwhile is not its own.
TEST_F(WindowVisibilityTest, AHiddenWindowIsNotCoveredAndFollowsNothingUntilShown) {
    visibility.Watch(Watched);
    Deliver(XCB_VISIBILITY_FULLY_OBSCURED);
    visibility.Forget();
    EXPECT_FALSE(visibility.Covered());
    EXPECT_EQ(changes, 2);
    Deliver(XCB_VISIBILITY_FULLY_OBSCURED);
    EXPECT_FALSE(visibility.Covered());

    visibility.Watch(Watched);
    EXPECT_FALSE(visibility.Covered());
    Deliver(XCB_VISIBILITY_FULLY_OBSCURED);
    EXPECT_TRUE(visibility.Covered());
    // Shown again on another native window (Qt made it anew): the old one's changes are not
    // its own, and it starts out not covered.
    visibility.Watch(Other);
    EXPECT_FALSE(visibility.Covered());
    Deliver(XCB_VISIBILITY_FULLY_OBSCURED);
    EXPECT_FALSE(visibility.Covered());
    EXPECT_FALSE(Deliver(Xcb, XCB_VISIBILITY_NOTIFY, Other, XCB_VISIBILITY_FULLY_OBSCURED));
    EXPECT_TRUE(visibility.Covered());
}

}  // namespace
