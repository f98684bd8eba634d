// The key display: button i shows bit (i + 8) mod 16 of the key word, a 0 bit down; a word
// equal to the one shown changes nothing.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <vector>

#include "tests/card/CardFixture.h"

namespace {

struct KeysCase {
    const char* what;
    std::vector<std::uint16_t> words;  // shown in this order
    std::uint16_t down;                // buttons down afterwards, bit i = button i
};

TEST(CardKeys, EachButtonShowsItsBitOfTheKeyWord) {
    const KeysCase cases[] = {
        {"all released, as after construction", {0xFFFF}, 0x0000},
        {"bit 0 is button 8", {0xFFFE}, 1U << 8},
        {"bit 8 is button 0", {0xFEFF}, 1U << 0},
        {"bit 7 is button 15", {0xFF7F}, 1U << 15},
        {"bit 15 is button 7", {0x7FFF}, 1U << 7},
        {"low byte on the lower rows", {0xFF00}, 0xFF00},
        {"high byte on the upper rows", {0x00FF}, 0x00FF},
        {"all pressed", {0x0000}, 0xFFFF},
        {"a mixed word", {0x5AC3}, 0x3CA5},
        {"a later word replaces the earlier", {0x0000, 0xFFFE}, 1U << 8},
    };
    for (const KeysCase& c : cases) {
        RunnerRegistry runners;
        TTestCard card(nullptr, runners);
        for (std::uint16_t word : c.words) {
            card.ShowKeys(word);
        }
        EXPECT_EQ(DownMask(card), c.down) << c.what;
        EXPECT_EQ(card.LastKeys, c.words.back()) << c.what;
    }
}

TEST(CardKeys, ARepeatedWordLeavesKeysToggledByHand) {
    RunnerRegistry runners;
    TTestCard card(nullptr, runners);
    card.ShowKeys(0xFFFF);  // the word shown since construction
    card.KeyButtons[3]->setChecked(true);
    card.ShowKeys(0xFFFF);
    EXPECT_EQ(DownMask(card), 1U << 3);

    card.ShowKeys(0xFFFE);
    card.KeyButtons[8]->setChecked(false);
    card.KeyButtons[1]->setChecked(true);
    card.ShowKeys(0xFFFE);
    EXPECT_EQ(DownMask(card), 1U << 1);
    card.ShowKeys(0xFFFD);  // a different word sets every button again
    EXPECT_EQ(DownMask(card), 1U << 9);
}

// The keys are speed buttons: the mouse toggles them, but they take no keyboard focus, so
// Tab passes them by and Space cannot toggle them, and a click leaves the focus where it was.
TEST(CardKeys, KeysTakeNoKeyboardFocus) {
    QWidget window;
    RunnerRegistry runners;
    TTestCard card(&window, runners);
    card.FillLists();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    card.DataEdit->setFocus();
    ASSERT_TRUE(card.DataEdit->hasFocus());

    QTest::mouseClick(card.KeyButtons[3], Qt::LeftButton);
    EXPECT_TRUE(card.KeyButtons[3]->isChecked());
    EXPECT_TRUE(card.DataEdit->hasFocus());

    const auto isKey = [&card](const QWidget* w) {
        return std::find(card.KeyButtons.begin(), card.KeyButtons.end(), w) !=
               card.KeyButtons.end();
    };
    for (int tab = 0; tab < 40; ++tab) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_FALSE(isKey(QApplication::focusWidget())) << "tab " << tab;
    }
    for (QToolButton* key : card.KeyButtons) {
        EXPECT_EQ(key->focusPolicy(), Qt::NoFocus);
    }
}

}  // namespace
