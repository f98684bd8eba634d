// A card from the keyboard: Tab visits the controls in the order they stand on the card, the
// format buttons are one stop at the checked button, and the arrow keys choose the format.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

#include "tests/card/CardFixture.h"

namespace {

// A card alone in a window that has the focus.
struct KeyboardCard : ::testing::Test {
    QWidget window;
    RunnerRegistry runners;
    TTestCard card{&window, runners};

    void SetUp() override {
        card.FillLists();
        window.resize(TTestCard::CardWidth, TTestCard::CardHeight);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The control that has the focus, where a spin edit's inner text counts as the spin edit.
    static QWidget* Focused() {
        QWidget* w = QApplication::focusWidget();
        while (w != nullptr && w->parentWidget() != nullptr && w->focusPolicy() == Qt::NoFocus) {
            w = w->parentWidget();
        }
        if (w != nullptr && w->focusProxy() == nullptr && w->parentWidget() != nullptr &&
            w->parentWidget()->focusProxy() == w) {
            return w->parentWidget();
        }
        return w;
    }
    // The controls the focus reaches, `count` presses of `key` after `start`.
    std::vector<QWidget*> Walk(QWidget* start, Qt::Key key, std::size_t count) {
        start->setFocus(Qt::OtherFocusReason);
        std::vector<QWidget*> seen{Focused()};
        for (std::size_t i = 0; i < count; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key);
            seen.push_back(Focused());
        }
        return seen;
    }
};

TEST_F(KeyboardCard, TabFollowsTheCardTopToBottomLeftToRight) {
    const std::vector<QWidget*> order{
        card.ModelCombo,  card.DemoCombo,  card.LowestDigitEdit, card.WidthEdit,
        card.StartButton, card.StopButton, card.RegisterCombo,   card.DataEdit,
        card.HexRadio,    card.SendButton, card.ModelCombo,
    };
    EXPECT_EQ(Walk(card.ModelCombo, Qt::Key_Tab, order.size() - 1), order);
    const std::vector<QWidget*> back(order.rbegin(), order.rend());
    EXPECT_EQ(Walk(card.ModelCombo, Qt::Key_Backtab, back.size() - 1), back);
}

TEST_F(KeyboardCard, HiddenSettingsAreNoStops) {
    card.DemoCombo->setCurrentIndex(3);  // a demonstration without settings
    card.DemoChange();
    const std::vector<QWidget*> order{card.DemoCombo, card.StartButton, card.StopButton};
    EXPECT_EQ(Walk(card.DemoCombo, Qt::Key_Tab, 2), order);
}

// Tab reaches the format group at its checked button, whichever it is and however it was
// chosen, and leaves it for Send.
TEST_F(KeyboardCard, TheCheckedFormatButtonIsTheGroupsStop) {
    for (QRadioButton* chosen : {card.BinaryRadio, card.DecimalRadio, card.HexRadio}) {
        SCOPED_TRACE(chosen->text().toStdString());
        chosen->setChecked(true);
        const std::vector<QWidget*> order{card.DataEdit, chosen, card.SendButton};
        EXPECT_EQ(Walk(card.DataEdit, Qt::Key_Tab, 2), order);
        EXPECT_EQ(Walk(card.SendButton, Qt::Key_Backtab, 1),
                  (std::vector<QWidget*>{card.SendButton, chosen}));
    }
}

// The arrow keys move the check and the focus along the group, with the format's text.
TEST_F(KeyboardCard, ArrowKeysChooseTheFormat) {
    struct Step {
        Qt::Key key;
        QRadioButton* checked;
        const char* text;
    };
    const Step steps[] = {
        {Qt::Key_Left, card.DecimalRadio, ""},
        {Qt::Key_Left, card.BinaryRadio, "0b"},
        {Qt::Key_Right, card.DecimalRadio, ""},
        {Qt::Key_Right, card.HexRadio, "0x"},
    };
    card.HexRadio->setFocus(Qt::TabFocusReason);
    for (const Step& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_TRUE(step.checked->isChecked()) << step.checked->text().toStdString();
        EXPECT_EQ(Focused(), step.checked);
        EXPECT_EQ(card.DataEdit->text(), step.text);
        EXPECT_EQ(Walk(card.DataEdit, Qt::Key_Tab, 1),
                  (std::vector<QWidget*>{card.DataEdit, step.checked}));
    }
}

}  // namespace
