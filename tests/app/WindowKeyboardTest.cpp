// The main window from the keyboard and through Qt's accessibility interfaces: Tab runs from
// the track bar through card 1, then card 2; Alt+1 and Alt+2 move into a card; Ctrl+Q and
// the platform's close and quit keys close the window as its close box does; the track bar
// is named, and says the bit rate it stands at.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <vector>

#include "card/testCard.h"
#include "platform/TSpinEdit.h"
#include "tests/app/WindowFixture.h"

namespace {

struct KeyboardWindow : WindowFixture {
    void Show() {
        Build(1);
        Poll();  // connected: Start, Stop and Send are enabled
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        ASSERT_TRUE(form->Card2->SendButton->isEnabled());
    }
    // The control with the focus; a spin edit's inner text counts as the spin edit.
    static QWidget* Focused() {
        QWidget* w = QApplication::focusWidget();
        if (w != nullptr && w->parentWidget() != nullptr && w->parentWidget()->focusProxy() == w) {
            return w->parentWidget();
        }
        return w;
    }
    static std::vector<QWidget*> CardOrder(const TTestCard* c) {
        return {c->ModelCombo, c->DemoCombo,     c->LowestDigitEdit, c->WidthEdit, c->StartButton,
                c->StopButton, c->RegisterCombo, c->DataEdit,        c->HexRadio,  c->SendButton};
    }
};

TEST_F(KeyboardWindow, TabFollowsTheScreenCardByCard) {
    Show();
    std::vector<QWidget*> expected{form->TrackBar1};
    for (const TTestCard* card : {form->Card1, form->Card2}) {
        const std::vector<QWidget*> stops = CardOrder(card);
        expected.insert(expected.end(), stops.begin(), stops.end());
    }
    expected.push_back(form->TrackBar1);  // and round again

    form->TrackBar1->setFocus(Qt::OtherFocusReason);
    std::vector<QWidget*> seen{Focused()};
    for (std::size_t i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        seen.push_back(Focused());
    }
    EXPECT_EQ(seen, expected);

    std::vector<QWidget*> back{Focused()};
    for (std::size_t i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        back.push_back(Focused());
    }
    EXPECT_EQ(back, std::vector<QWidget*>(expected.rbegin(), expected.rend()));
}

TEST_F(KeyboardWindow, AltAndThePortsDigitMoveIntoItsCard) {
    Show();
    const std::pair<Qt::Key, TTestCard*> keys[] = {
        {Qt::Key_2, form->Card2}, {Qt::Key_1, form->Card1}, {Qt::Key_2, form->Card2}};
    form->TrackBar1->setFocus(Qt::OtherFocusReason);
    for (const auto& [key, card] : keys) {
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        EXPECT_EQ(Focused(), card->ModelCombo) << card->title().toStdString();
    }
}

// Each key ends the window through its close path: the monitor is ended and the bus let go,
// as after the close box.
TEST_F(KeyboardWindow, CtrlQAndThePlatformsCloseAndQuitKeysCloseTheWindow) {
    std::vector<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_Q)};
    for (auto standard : {QKeySequence::Close, QKeySequence::Quit}) {
        for (const QKeySequence& key : QKeySequence::keyBindings(standard)) {
            keys.push_back(key);
        }
    }
    for (const QKeySequence& key : keys) {
        SCOPED_TRACE(key.toString().toStdString());
        Show();
        ASSERT_NE(form->Monitor(), nullptr);
        form->Card1->DataEdit->setFocus(Qt::OtherFocusReason);
        holdTime.reset();  // the monitor's last sleep must be able to end
        QTest::keySequence(QApplication::focusWidget(), key);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->Monitor(), nullptr);
        EXPECT_FALSE(form->ThreadsRemain());
        TearDown();
        polls = 0;
    }
}

TEST_F(KeyboardWindow, TheTrackBarIsNamedAndTellsItsRate) {
    Show();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(form->TrackBar1);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Slider);
    EXPECT_EQ(face->text(QAccessible::Name), QString::fromUtf8("接口速率"));
    const std::pair<int, const char*> rates[] = {
        {128, "SPI 位速率，现为 24 kbps（24 至 128 kbps）"},
        {24, "SPI 位速率，现为 128 kbps（24 至 128 kbps）"},
        {64, "SPI 位速率，现为 88 kbps（24 至 128 kbps）"},
    };
    for (const auto& [position, description] : rates) {
        form->TrackBar1->setValue(position);
        EXPECT_EQ(face->text(QAccessible::Description), QString::fromUtf8(description)) << position;
    }
}

}  // namespace
