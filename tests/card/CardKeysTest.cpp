// The key display: button i shows bit (i + 8) mod 16 of the key word, a 0 bit down; a word
// equal to the one shown changes nothing.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <string>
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

// However the user or a program clicks a key, it keeps showing the chip's word: the key
// stays as the word shows it, is never drawn down by the press, and the word is kept.
TEST(CardKeys, AClickChangesNoKey) {
    struct Way {
        const char* what;
        void (*click)(QWidget& window, TKeyIndicator& key);
    };
    const Way ways[] = {
        {"a click on the key",
         [](QWidget&, TKeyIndicator& key) { QTest::mouseClick(&key, Qt::LeftButton); }},
        {"a click through the window",
         [](QWidget& window, TKeyIndicator& key) {
             const QPoint centre = key.mapTo(&window, key.rect().center());
             QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centre);
         }},
        {"a double click",
         [](QWidget&, TKeyIndicator& key) { QTest::mouseDClick(&key, Qt::LeftButton); }},
        {"a press held down",
         [](QWidget&, TKeyIndicator& key) {
             QTest::mousePress(&key, Qt::LeftButton);
             EXPECT_FALSE(key.isDown());
             QTest::mouseRelease(&key, Qt::LeftButton);
         }},
        {"a click by code", [](QWidget&, TKeyIndicator& key) { key.click(); }},
    };
    const std::uint16_t words[] = {0xFFFF, 0xFFDF, 0x0000};  // 0xFFDF: key 13 down
    for (const Way& way : ways) {
        for (std::uint16_t word : words) {
            SCOPED_TRACE(std::string(way.what) + ", word " + std::to_string(word));
            QWidget window;
            RunnerRegistry runners;
            TTestCard card(&window, runners);
            window.resize(TTestCard::CardWidth, TTestCard::CardHeight);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            card.ShowKeys(word);
            const std::uint16_t shown = DownMask(card);
            for (std::size_t k : {std::size_t{5}, std::size_t{13}}) {
                way.click(window, *card.KeyButtons[k]);
                EXPECT_FALSE(card.KeyButtons[k]->isDown()) << "key " << k;
            }
            EXPECT_EQ(DownMask(card), shown);
            EXPECT_EQ(card.LastKeys, word);
        }
    }
}

// The keys take no keyboard focus, so Tab passes them by and Space cannot toggle them, and a
// click leaves both the key and the focus as they were.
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
    EXPECT_FALSE(card.KeyButtons[3]->isChecked());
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
