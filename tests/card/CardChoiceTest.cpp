// The model and demonstration choice: the no-chip-select note, and which spin edits are shown
// with which captions and bounds for each demonstration and model.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "tests/card/CardFixture.h"

namespace {

// Picks models and demonstrations on a card and reads back the note, captions, bounds and values
// that result. FillLists comes first, because it fills the lists and sets the spin edits for the
// first model. Selecting a list entry from code runs no handler, so most tests select and then
// call ModelChange or DemoChange themselves; the last one sends real keys instead. What a
// demonstration does not set stays as the previous pick left it, so the order of picks matters.
QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The registry is declared before the card, so it is built first and destroyed last.
struct FilledCard : ::testing::Test {
    RunnerRegistry runners;
    TTestCard card{nullptr, runners};
    void SetUp() override { card.FillLists(); }

    void PickModel(int model) {
        // setCurrentIndex does not emit activated, the signal of a user's pick, so the handler has
        // to be called here.
        card.ModelCombo->setCurrentIndex(model);
        card.ModelChange();
    }
    void PickDemo(int demo) {
        card.DemoCombo->setCurrentIndex(demo);
        card.DemoChange();
    }
};

TEST_F(FilledCard, TheNoteShowsForTheModelsWithoutChipSelect) {
    const bool noteShown[] = {false, true, false, false, true};
    // The order alternates between models with and without the note, so every pick has to flip it;
    // a note left over from the previous model would fail.
    for (int model : {1, 0, 4, 2, 1, 3}) {
        PickModel(model);
        // isHidden reads the label's own flag; isVisible would be false throughout, since the card
        // itself is not shown.
        EXPECT_EQ(!card.NoChipSelectWarning->isHidden(), noteShown[model]) << "model " << model;
    }
}

// A settings row: which spin edits show, their captions and bounds, and the width's value.
struct Settings {
    bool lowestShown;
    const char* lowestCaption;
    // Compared even when the edit is hidden; it is then the bound an earlier step left.
    int lowestMax;
    bool widthShown;
    const char* widthCaption;
    int widthMax;
    int width;
};

struct ChoiceCase {
    const char* what;
    int model;
    std::vector<int> demos;  // picked in this order; the last one is looked at
    int lowest;              // LowestDigitEdit before the last pick
    Settings expected;
};

const char* Lowest = "最低位位置";
const char* Display = "显示宽度";
const char* Demo = "演示宽度";

TEST_F(FilledCard, EachDemonstrationShowsAndBoundsItsSettings) {
    // In the decimal counts the width limit is the digits left above the lowest position. On the 4
    // digits of VT4414, lowest position 2 leaves 4 - 2 = 2, so the preset width 3 is cut to 2.
    const ChoiceCase cases[] = {
        {"dec count, 5 digits", 0, {0}, 0, {true, Lowest, 4, true, Display, 5, 3}},
        {"dec count zeros, 16 digits", 2, {1}, 4, {true, Lowest, 15, true, Display, 12, 3}},
        {"dec count, VT4414, lowest 1", 4, {0}, 1, {true, Lowest, 3, true, Display, 3, 3}},
        {"dec count, VT4414, lowest 2", 4, {0}, 2, {true, Lowest, 3, true, Display, 2, 2}},
        // Both width limits 1: the value is stored as given.
        {"dec count, VT4414, lowest 3", 4, {0}, 3, {true, Lowest, 3, true, Display, 1, 3}},
        {"hex count, 16 digits", 2, {2}, 0, {true, Lowest, 15, true, Display, 4, 4}},
        {"hex count, 4 digits", 4, {2}, 0, {true, Lowest, 3, true, Display, 4, 4}},
        {"segment address, VT4412", 2, {4}, 0, {false, Lowest, 4, true, Demo, 16, 16}},
        {"digit blink, 9 digits", 3, {6}, 0, {false, Lowest, 4, false, Display, 9, 9}},
        {"date and time after segment address", 1, {4, 8}, 0, {true, Lowest, 4, true, Demo, 6, 6}},
        {"date and time after hex count", 2, {2, 8}, 0, {true, Lowest, 15, true, Display, 16, 16}},
        {"group write after dec count", 2, {0, 3}, 0, {false, Lowest, 15, false, Display, 16, 3}},
        {"extended digits", 0, {5}, 0, {false, Lowest, 4, false, Display, 5, 3}},
        {"segment blink after digit blink", 3, {6, 7}, 0, {false, Lowest, 4, false, Display, 9, 9}},
        {"back to dec count after segment address",
         2,
         {4, 0},
         0,
         {true, Lowest, 15, true, Display, 16, 3}},
    };
    for (const ChoiceCase& c : cases) {
        // A new card for every case, since captions and bounds left by earlier picks would
        // otherwise leak into the next one.
        TTestCard fresh(nullptr, runners);
        fresh.FillLists();
        // ModelChange is not called, so the bounds seen come from FillLists and DemoChange alone.
        // That is why the segment address case on 16 digits still expects a lowest maximum of 4,
        // the value for the first model.
        fresh.ModelCombo->setCurrentIndex(c.model);
        for (std::size_t i = 0; i < c.demos.size(); ++i) {
            if (i + 1 == c.demos.size()) {
                // Set before the last pick because DemoChange reads it for the width limit. The
                // values used stay within the 0 to 4 that FillLists leaves.
                fresh.LowestDigitEdit->SetValue(c.lowest);
            }
            fresh.DemoCombo->setCurrentIndex(c.demos[i]);
            fresh.DemoChange();
        }
        const Settings& e = c.expected;
        SCOPED_TRACE(c.what);
        EXPECT_EQ(!fresh.LowestDigitLabel->isHidden(), e.lowestShown);
        EXPECT_EQ(!fresh.LowestDigitEdit->isHidden(), e.lowestShown);
        EXPECT_EQ(fresh.LowestDigitLabel->text(), Q(e.lowestCaption));
        EXPECT_EQ(fresh.LowestDigitEdit->MinValue(), 0);
        EXPECT_EQ(fresh.LowestDigitEdit->MaxValue(), e.lowestMax);
        EXPECT_EQ(fresh.LowestDigitEdit->Value(), c.lowest);
        EXPECT_EQ(!fresh.WidthLabel->isHidden(), e.widthShown);
        EXPECT_EQ(!fresh.WidthEdit->isHidden(), e.widthShown);
        EXPECT_EQ(fresh.WidthLabel->text(), Q(e.widthCaption));
        EXPECT_EQ(fresh.WidthLabel->size(), fresh.WidthLabel->sizeHint());
        EXPECT_EQ(fresh.WidthEdit->MinValue(), 1);
        EXPECT_EQ(fresh.WidthEdit->MaxValue(), e.widthMax);
        EXPECT_EQ(fresh.WidthEdit->Value(), e.width);
    }
}

TEST_F(FilledCard, AModelChangeRecomputesTheBoundsOfTheChosenDemonstration) {
    PickDemo(0);
    card.LowestDigitEdit->SetValue(2);
    EXPECT_EQ(card.WidthEdit->MaxValue(), 5);  // a new lowest position alone changes nothing
    PickModel(2);                              // 16 digits
    EXPECT_EQ(card.LowestDigitEdit->MaxValue(), 15);
    // The lowest position is still 2: 16 - 2 = 14 here, and 4 - 2 = 2 after the change to model 4.
    EXPECT_EQ(card.WidthEdit->MaxValue(), 14);
    EXPECT_EQ(card.WidthEdit->Value(), 3);
    card.WidthEdit->SetValue(9);
    PickModel(4);  // 4 digits: the width is reset to 3 and clamped
    EXPECT_EQ(card.LowestDigitEdit->MaxValue(), 3);
    EXPECT_EQ(card.WidthEdit->MaxValue(), 2);
    EXPECT_EQ(card.WidthEdit->Value(), 2);
    EXPECT_FALSE(card.NoChipSelectWarning->isHidden());
}

TEST_F(FilledCard, NothingChosenHidesBothSettings) {
    // Both settings are visible after FillLists, so finding them hidden shows that the handler did
    // it.
    card.DemoCombo->setCurrentIndex(-1);
    card.DemoChange();
    EXPECT_TRUE(card.LowestDigitEdit->isHidden());
    EXPECT_TRUE(card.WidthEdit->isHidden());
}

// The handlers follow the user's pick of an entry, not a selection made by the program.
TEST_F(FilledCard, TheHandlersRunWhenTheUserPicksAnEntry) {
    card.show();
    // The spy counts user picks; FillLists selects the first entries and must not add to them.
    QSignalSpy modelPicked(card.ModelCombo, &QComboBox::activated);
    card.FillLists();
    EXPECT_EQ(modelPicked.count(), 0);

    card.ModelCombo->setFocus();
    QTest::keyClick(card.ModelCombo, Qt::Key_Down);  // to "VT4411 6位模式"
    EXPECT_EQ(card.ModelCombo->currentIndex(), 1);
    EXPECT_FALSE(card.NoChipSelectWarning->isHidden());
    EXPECT_EQ(card.WidthEdit->MaxValue(), 6);  // and the demonstration's bounds followed

    card.DemoCombo->setFocus();
    // The handler runs on every step, so the rows pass through the states of demonstrations 1 to 3
    // before 4 sets its own caption and width.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(card.DemoCombo, Qt::Key_Down);  // to the segment addressing
    }
    EXPECT_EQ(card.DemoCombo->currentIndex(), 4);
    EXPECT_EQ(card.WidthLabel->text(), Q("演示宽度"));
    EXPECT_EQ(card.WidthEdit->Value(), 6);

    // Demonstration 3 hides the width row when its handler runs, so a row still showing proves
    // that none did.
    card.DemoCombo->setCurrentIndex(3);  // set by the program: no handler runs
    EXPECT_FALSE(card.WidthEdit->isHidden());
}

}  // namespace
