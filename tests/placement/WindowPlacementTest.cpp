// Where each new window goes, for screens of every size: beside, below, or cascaded, and always
// with its title bar on the screen.
#include <gtest/gtest.h>

#include <ostream>

#include "app/WindowPlacement.h"

namespace {

struct PlacementCase {
    const char* name;
    QRect available;
    std::vector<QRect> placed;
    QSize size;
    QPoint expected;
};

void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.name;
}

class PlacementTable : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTable, PutsTheWindowWhereItFitsOrCascadesItOnTheScreen) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(WindowPlacement::Place(c.available, c.placed, c.size), c.expected);
}

const QRect FullHd(0, 0, 1920, 1050);         // 1920x1080 less a 30-pixel panel
const QRect Laptop(0, 0, 1366, 738);          // 1366x768 less a 30-pixel panel
const QRect Main(0, 0, 668, 690);             // the main window with its title bar
const QRect Board(676, 0, 916, 700);          // the board window beside it on a wide screen
const QRect RightScreen(1920, 0, 1280, 994);  // a second screen right of the first

INSTANTIATE_TEST_SUITE_P(
    Screens, PlacementTable,
    ::testing::Values(
        PlacementCase{"first_window_at_top_left", FullHd, {}, {668, 690}, {0, 0}},
        PlacementCase{"beside_main_when_it_fits", FullHd, {Main}, {916, 700}, {676, 0}},
        PlacementCase{
            "below_main_when_only_that_fits", FullHd, {Main, Board}, {600, 300}, {0, 698}},
        PlacementCase{"cascaded_when_nothing_fits", FullHd, {Main, Board}, {700, 700}, {708, 32}},
        PlacementCase{"cascaded_on_a_laptop", Laptop, {Main}, {916, 700}, {32, 32}},
        PlacementCase{"pulled_back_onto_the_screen",
                      Laptop,
                      {Main, QRect(32, 32, 916, 700)},
                      {700, 700},
                      {64, 38}},
        PlacementCase{
            "larger_than_the_screen_keeps_its_corner", Laptop, {Main}, {1400, 800}, {0, 0}},
        PlacementCase{"on_the_screen_the_main_window_is_on",
                      RightScreen,
                      {QRect(1920, 0, 668, 690)},
                      {916, 700},
                      {1952, 32}}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

}  // namespace
