// A card as built: every control where the layout puts it, in its first state, and the lists
// as FillLists leaves them; nothing clipped or overlapping in the window's font.
#include <gtest/gtest.h>

#include <QTest>
#include <ostream>
#include <string>
#include <vector>

#include "app/Language.h"
#include "tests/card/CardFixture.h"

namespace {

// Compares a freshly built card with a table of expected parents, positions and sizes, then looks
// at its texts and state before and after FillLists. The first tests share a fixture whose card
// has no parent window and empty lists, so a test that needs entries calls FillLists itself. Later
// tests put a card into a window with a larger font, and build one in each language. Those judge
// sizes against the text and rectangles against each other instead of fixed numbers, since text
// widths depend on font and language.
QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The rectangle is in the coordinates of the parent, not of the card. SendButton at (84, 106)
// inside CommandBox at (16, 280) therefore lies at (100, 386) on the card.
struct Placed {
    const char* name;
    QWidget* widget;
    QWidget* parent;
    QRect rect;  // width or height 0: the control's own size (labels)
};

// The entries point into the card passed in, so the table must not be used after that card is
// gone. The radio buttons are missing because only their position and height are fixed, not their
// width; the placement test checks them on its own.
std::vector<Placed> Layout(TTestCard& c) {
    QWidget* box = c.CommandBox;
    return {
        {"CommandBox", c.CommandBox, &c, {16, 280, 250, 140}},
        {"ModelLabel", c.ModelLabel, &c, {32, 138, 0, 0}},
        {"NoChipSelectWarning", c.NoChipSelectWarning, &c, {58, 158, 0, 0}},
        {"DemoLabel", c.DemoLabel, &c, {8, 196, 0, 0}},
        {"LowestDigitLabel", c.LowestDigitLabel, &c, {25, 220, 0, 0}},
        {"LowestDigitEdit", c.LowestDigitEdit, &c, {90, 216, 45, 21}},
        {"WidthLabel", c.WidthLabel, &c, {150, 220, 0, 0}},
        {"WidthEdit", c.WidthEdit, &c, {200, 216, 45, 21}},
        {"RegisterLabel", c.RegisterLabel, box, {10, 30, 0, 0}},
        {"DataLabel", c.DataLabel, box, {46, 55, 0, 0}},
        {"SendButton", c.SendButton, box, {84, 106, 75, 25}},
        {"StopButton", c.StopButton, &c, {186, 248, 75, 25}},
        {"StartButton", c.StartButton, &c, {104, 248, 75, 25}},
        {"DataEdit", c.DataEdit, box, {78, 52, 80, 21}},
        {"RegisterCombo", c.RegisterCombo, box, {78, 28, 160, 21}},
        {"ModelCombo", c.ModelCombo, &c, {62, 134, 120, 21}},
        {"DemoCombo", c.DemoCombo, &c, {62, 192, 210, 21}},
        {"PortPicture", c.PortPicture, &c, {60, 20, 200, 105}},
    };
}

// The registry is declared before the card, so it is built first and destroyed last: the card can
// refer to it for its whole life. Each test gets a new pair.
struct NewCard : ::testing::Test {
    RunnerRegistry runners;
    TTestCard card{nullptr, runners};
};

TEST_F(NewCard, ControlsSitWhereTheLayoutPutsThem) {
    EXPECT_EQ(card.size(), QSize(280, 650));
    for (const Placed& p : Layout(card)) {
        EXPECT_EQ(p.widget->parentWidget(), p.parent) << p.name;
        EXPECT_EQ(p.widget->pos(), p.rect.topLeft()) << p.name;
        // A zero width in the table means that the size follows the text, so the label is compared
        // with its own size hint; a number would hold for one font only.
        if (p.rect.width() > 0) {
            EXPECT_EQ(p.widget->size(), p.rect.size()) << p.name;
        } else {
            EXPECT_EQ(p.widget->size(), p.widget->sizeHint()) << p.name << " fits its text";
        }
    }
    // The three buttons share top 76 and height 17 and differ in their left edge.
    const QRadioButton* radios[] = {card.BinaryRadio, card.DecimalRadio, card.HexRadio};
    const int radioLefts[] = {30, 94, 160};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(radios[i]->parentWidget(), card.CommandBox);
        EXPECT_EQ(radios[i]->pos(), QPoint(radioLefts[i], 76)) << radios[i]->text().toStdString();
        EXPECT_EQ(radios[i]->height(), 17);
    }
}

TEST_F(NewCard, KeyButtonsFormAFourByFourGridThatAClickLeavesAlone) {
    for (int i = 0; i < 16; ++i) {
        QToolButton* key = card.KeyButtons[static_cast<std::size_t>(i)];
        EXPECT_EQ(key->parentWidget(), &card);
        // Keys are 45 wide with a gap of 10, hence the step of 55. Key 6 is in column 2, row 1:
        // left 35 + 110 = 145, top 430 + 55 = 485.
        EXPECT_EQ(key->geometry(), QRect(35 + 55 * (i % 4), 430 + 55 * (i / 4), 45, 45)) << i;
        EXPECT_EQ(key->text(), QString::number(i));
        EXPECT_TRUE(key->isCheckable());
        EXPECT_FALSE(key->isChecked());
        EXPECT_TRUE(key->isEnabled());
        // The card has not been shown yet, so isVisible would be false here; isHidden tells
        // whether the key itself was hidden.
        EXPECT_FALSE(key->isHidden());
    }
    // QRect counts the corner pixel as inside: 200 + 45 - 1 = 244 and 595 + 45 - 1 = 639, which
    // leaves the last key within the 280 by 650 card.
    EXPECT_EQ(card.KeyButtons[15]->geometry().bottomRight(), QPoint(244, 639));

    card.show();
    QTest::mouseClick(card.KeyButtons[5], Qt::LeftButton);
    QTest::mouseClick(card.KeyButtons[12], Qt::LeftButton);
    EXPECT_EQ(DownMask(card), 0);  // they show the chip's word, which says no key is down
    EXPECT_EQ(card.LastKeys, 0xFFFF);
}

TEST_F(NewCard, StartsInertWithHexadecimalEntryAndEmptyLists) {
    EXPECT_EQ(card.CommandBox->title(), Q("用户自定义指令"));
    EXPECT_EQ(card.ModelLabel->text(), Q("型号"));
    EXPECT_EQ(card.DemoLabel->text(), Q("演示程序"));
    EXPECT_EQ(card.RegisterLabel->text(), Q("目标寄存器"));
    EXPECT_EQ(card.DataLabel->text(), Q("数据"));
    EXPECT_EQ(card.LowestDigitLabel->text(), Q("---"));
    EXPECT_EQ(card.WidthLabel->text(), Q("---"));
    EXPECT_EQ(card.NoChipSelectWarning->text(),
              Q("注意！无片选型号，另一端口指令将同时\n\r作用于本口"));
    // The warning already has its text but stays hidden until a model calls for it.
    EXPECT_TRUE(card.NoChipSelectWarning->isHidden());
    EXPECT_EQ(card.StartButton->text(), Q("开始"));
    EXPECT_EQ(card.StopButton->text(), Q("停止"));
    EXPECT_EQ(card.SendButton->text(), Q("发送"));
    EXPECT_EQ(card.BinaryRadio->text(), Q("二进制"));
    EXPECT_EQ(card.DecimalRadio->text(), Q("十进制"));
    EXPECT_EQ(card.HexRadio->text(), Q("十六进制"));

    EXPECT_TRUE(card.HexRadio->isChecked());
    EXPECT_FALSE(card.BinaryRadio->isChecked());
    EXPECT_FALSE(card.DecimalRadio->isChecked());
    // Hexadecimal is the first format, so the field starts with that format's prefix and no
    // digits.
    EXPECT_EQ(card.DataEdit->text(), "0x");

    for (QComboBox* list : {card.ModelCombo, card.DemoCombo, card.RegisterCombo}) {
        EXPECT_EQ(list->count(), 0);
        EXPECT_FALSE(list->isEditable());
    }
    EXPECT_EQ(card.LowestDigitEdit->Value(), 0);
    EXPECT_EQ(card.WidthEdit->Value(), 0);
    EXPECT_TRUE(card.PortPicture->Proportional());
    // A 0 bit means a key that is down, so the word for no key at all is all ones, not zero.
    EXPECT_EQ(card.LastKeys, 0xFFFF);
    EXPECT_EQ(card.DataValue, 0);
    EXPECT_EQ(card.ChipSelect, 0);
    // There is no bus until Bind is called and no runner until Start, so code that uses either
    // pointer has to expect null.
    EXPECT_EQ(card.Bus, nullptr);
    EXPECT_EQ(card.Runner, nullptr);
}

TEST_F(NewCard, FillListsShowsTheTablesAndSetsTheSpinEditsForTheFirstModel) {
    card.FillLists();
    // The counts are asserted, not just expected, because the entry texts below mean nothing if
    // the list has another length.
    ASSERT_EQ(card.RegisterCombo->count(), 32);
    EXPECT_EQ(card.RegisterCombo->itemText(0), Q("0x00 第0位显示寄存器"));
    EXPECT_EQ(card.RegisterCombo->itemText(27), Q("0x1b 译码寄存器"));
    EXPECT_EQ(card.RegisterCombo->itemText(30), Q("0x1e 扩展位译码"));
    // Up to entry 30 the index equals the address, but 0x1f has no entry, so entry 31 stands for
    // 0x20. An index must not be used as an address.
    EXPECT_EQ(card.RegisterCombo->itemText(31), Q("0x20 扩展位映射"));
    ASSERT_EQ(card.ModelCombo->count(), 5);
    EXPECT_EQ(card.ModelCombo->itemText(0), Q("VT4411 5位模式"));
    EXPECT_EQ(card.ModelCombo->itemText(4), Q("VT4414"));
    ASSERT_EQ(card.DemoCombo->count(), 9);
    EXPECT_EQ(card.DemoCombo->itemText(0), Q("十进制计数(无引导0)-驱动库函数"));
    EXPECT_EQ(card.DemoCombo->itemText(8), Q("显示日期时间"));
    for (QComboBox* list : {card.ModelCombo, card.DemoCombo, card.RegisterCombo}) {
        EXPECT_EQ(list->currentIndex(), 0);
    }

    EXPECT_EQ(card.LowestDigitLabel->text(), Q("最低位位置"));
    // The text has changed from "---" since construction, so the label must have been resized
    // along with it.
    EXPECT_EQ(card.LowestDigitLabel->size(), card.LowestDigitLabel->sizeHint());
    EXPECT_EQ(card.LowestDigitEdit->MinValue(), 0);
    // The first model has five digits: positions run from 0 to 4 and widths from 1 to 5. Width 3
    // from position 0 covers positions 0 to 2.
    EXPECT_EQ(card.LowestDigitEdit->MaxValue(), 4);
    EXPECT_EQ(card.LowestDigitEdit->Value(), 0);
    EXPECT_EQ(card.WidthLabel->text(), Q("显示宽度"));
    EXPECT_EQ(card.WidthEdit->MinValue(), 1);
    EXPECT_EQ(card.WidthEdit->MaxValue(), 5);
    EXPECT_EQ(card.WidthEdit->Value(), 3);
    for (QWidget* w : std::initializer_list<QWidget*>{card.LowestDigitLabel, card.LowestDigitEdit,
                                                      card.WidthLabel, card.WidthEdit}) {
        EXPECT_FALSE(w->isHidden());
    }
    EXPECT_TRUE(card.NoChipSelectWarning->isHidden());
}

// The window sets its font after the card is built: labels keep fitting their texts.
TEST_F(NewCard, LabelsFitTheirTextsAfterTheFontChanges) {
    QWidget window;
    // Declared after the window, this card is destroyed first and removes itself from its parent.
    // In the other order the window would delete a card that lives on the stack.
    TTestCard inWindow(&window, runners);
    QFont large = CjkFont();
    large.setPixelSize(15);
    window.setFont(large);
    for (QLabel* label : {inWindow.ModelLabel, inWindow.NoChipSelectWarning, inWindow.DemoLabel,
                          inWindow.LowestDigitLabel, inWindow.WidthLabel, inWindow.RegisterLabel,
                          inWindow.DataLabel}) {
        // Shows that the window's font reached the label, also inside CommandBox. Without this the
        // size check could pass with the old font.
        EXPECT_EQ(label->font().pixelSize(), 15);
        EXPECT_EQ(label->size(), label->sizeHint()) << label->text().toStdString();
    }
}

// A card made in one of the program's languages.
struct CardInLanguage : ::testing::TestWithParam<Language> {
    // Must stay above the card: members are built in order, and the translation has to be in place
    // when the card's constructor sets its texts.
    ScopedTranslation translation{GetParam()};
    RunnerRegistry runners;
    TTestCard card{nullptr, runners};
};

// Everything a control shows lies inside its own frame and inside its parent, and no two
// controls of one parent cover each other, with the longest texts the card ever shows, in
// either language.
TEST_P(CardInLanguage, NothingIsClippedOrOverlapsInTheWindowFont) {
    // Without the translation the sizes below would be measured on texts of the wrong language.
    ASSERT_TRUE(translation.Installed());
    card.setFont(CjkFont());
    card.FillLists();
    // Normally hidden for the first model; shown here so that its text is measured as a visible
    // one.
    card.NoChipSelectWarning->setVisible(true);
    card.show();
    // Geometry is relative to the parent, so only children of the same parent can be compared. The
    // card and CommandBox are therefore checked as two separate groups.
    for (QWidget* parent : std::initializer_list<QWidget*>{&card, card.CommandBox}) {
        const QList<QWidget*> children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* w : children) {
            EXPECT_TRUE(parent->rect().contains(w->geometry()))
                << w->metaObject()->className() << " at " << w->x() << "," << w->y();
            if (qobject_cast<QLabel*>(w) != nullptr) {
                EXPECT_GE(w->width(), w->sizeHint().width()) << w->x() << "," << w->y();
                EXPECT_GE(w->height(), w->sizeHint().height()) << w->x() << "," << w->y();
            }
            if (qobject_cast<QRadioButton*>(w) != nullptr) {  // its hint adds a focus margin
                EXPECT_GE(w->width(), w->sizeHint().width()) << w->x();
                EXPECT_GE(w->height(), w->fontMetrics().height()) << w->x();
            }
            for (QWidget* other : children) {
                if (other != w) {
                    // Touching edges are allowed: QRect reports an intersection only when the two
                    // share at least one pixel.
                    EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                        << w->metaObject()->className() << " at " << w->x() << "," << w->y()
                        << " and " << other->metaObject()->className() << " at " << other->x()
                        << "," << other->y();
                }
            }
        }
    }
    for (QPushButton* b : {card.StartButton, card.StopButton, card.SendButton}) {
        // Keeps 8 pixels for the button's frame, so a button 75 wide has room for a text of at
        // most 67.
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()) + 8, b->width());
    }
    for (const QComboBox* list : {card.ModelCombo, card.DemoCombo, card.RegisterCombo}) {
        for (int i = 0; i < list->count(); ++i) {
            // Room for the frame and the drop-down arrow beside the longest entry.
            EXPECT_LE(list->fontMetrics().horizontalAdvance(list->itemText(i)) + 24, list->width())
                << list->itemText(i).toStdString();
        }
    }
    // The height is fixed at 21 by the layout, so a taller font would be cut off.
    for (const TSpinEdit* edit : {card.LowestDigitEdit, card.WidthEdit}) {
        EXPECT_GE(edit->height(), edit->fontMetrics().height());
    }
}

// The language's printed form becomes part of the test name, so it must be unique and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(BothLanguages, CardInLanguage,
                         ::testing::Values(Language::Chinese, Language::English),
                         ::testing::PrintToStringParamName());

}  // namespace
