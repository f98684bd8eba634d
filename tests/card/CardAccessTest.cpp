// A card as assistive technologies see it, through Qt's accessibility interfaces: every
// control's role, name and description in the window's language, the spin edits named after
// the captions beside them, and the keys as indicators whose name tells their state.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <string>
#include <vector>

#include "app/Language.h"
#include "tests/card/CardFixture.h"

namespace {

QAccessibleInterface* Face(QWidget* w) {
    return QAccessible::queryAccessibleInterface(w);
}

QString Text(QWidget* w, QAccessible::Text what) {
    QAccessibleInterface* face = Face(w);
    return face != nullptr ? face->text(what) : QString();
}

// The names of the labels that label `w` for assistive technologies.
QStringList Labels(QWidget* w) {
    QStringList names;
    for (const auto& [other, relation] : Face(w)->relations(QAccessible::Label)) {
        names << other->text(QAccessible::Name);
    }
    return names;
}

bool HasChinese(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x3000 && c.unicode() <= 0x9fff; });
}

// A labelled control is named by its label too; a list is named after its chosen entry as
// well on Linux, where Qt leaves its name to the label.
struct Named {
    QWidget* control;
    QAccessible::Role role;
    const char* chinese;
    const char* english;
    bool labelled = false;
};

std::vector<Named> Controls(TTestCard& card) {
    using R = QAccessible::Role;
    return {
        {card.ModelCombo, R::ComboBox, "型号", "Chip", true},
        {card.DemoCombo, R::ComboBox, "演示程序", "Demo", true},
        {card.LowestDigitEdit, R::SpinBox, "最低位位置", "Lowest digit", true},
        {card.WidthEdit, R::SpinBox, "显示宽度", "Width", true},
        {card.StartButton, R::Button, "开始", "Start"},
        {card.StopButton, R::Button, "停止", "Stop"},
        {card.RegisterCombo, R::ComboBox, "目标寄存器", "Register", true},
        {card.DataEdit, R::EditableText, "数据", "Data", true},
        {card.BinaryRadio, R::RadioButton, "二进制", "Bin"},
        {card.DecimalRadio, R::RadioButton, "十进制", "Dec"},
        {card.HexRadio, R::RadioButton, "十六进制", "Hex"},
        {card.SendButton, R::Button, "发送", "Send"},
        {card.KeyButtons[0], R::Indicator, "按键 0：松开", "Key 0: released"},
        {card.KeyButtons[15], R::Indicator, "按键 15：松开", "Key 15: released"},
    };
}

struct CardAccessInLanguage : ::testing::TestWithParam<Language> {
    ScopedTranslation translation{GetParam()};
    RunnerRegistry runners;
    TTestCard card{nullptr, runners};
    bool english = GetParam() == Language::English;

    void SetUp() override {
        ASSERT_TRUE(translation.Installed());
        card.FillLists();
    }
};

TEST_P(CardAccessInLanguage, EveryControlHasItsRoleNameAndDescription) {
    for (const Named& c : Controls(card)) {
        const QString expected = QString::fromUtf8(english ? c.english : c.chinese);
        SCOPED_TRACE(expected.toStdString());
        ASSERT_NE(Face(c.control), nullptr);
        EXPECT_EQ(Face(c.control)->role(), c.role);
        if (c.role != QAccessible::ComboBox) {
            EXPECT_EQ(Text(c.control, QAccessible::Name), expected);
        }
        if (c.labelled) {
            EXPECT_EQ(Labels(c.control).value(0), expected)
                << Labels(c.control).join("/").toStdString();
        }
        const QString description = Text(c.control, QAccessible::Description);
        EXPECT_FALSE(description.isEmpty());
        EXPECT_EQ(HasChinese(description), !english) << description.toStdString();
    }
}

// Every key is an indicator with its number, and no key is a check box or a button any more.
TEST_P(CardAccessInLanguage, EveryKeyIsAnIndicatorNamedWithItsNumberAndState) {
    card.ShowKeys(0x0000);  // every key pressed
    for (std::size_t i = 0; i < card.KeyButtons.size(); ++i) {
        TKeyIndicator* key = card.KeyButtons[i];
        const QString number = QString::number(i);
        EXPECT_EQ(Face(key)->role(), QAccessible::Indicator);
        EXPECT_EQ(Text(key, QAccessible::Name),
                  english ? "Key " + number + ": pressed" : "按键 " + number + "：按下");
        EXPECT_TRUE(Face(key)->state().checked) << i;
        EXPECT_TRUE(Face(key)->actionInterface() == nullptr ||
                    Face(key)->actionInterface()->actionNames().isEmpty())
            << i;
    }
}

// The second spin edit's caption depends on the demonstration; its name goes with it.
TEST_P(CardAccessInLanguage, TheWidthIsNamedAfterTheCaptionBesideIt) {
    const std::pair<int, const char*> demos[] = {{0, "显示宽度"}, {4, "演示宽度"}, {2, "显示宽度"}};
    for (const auto& [demo, caption] : demos) {
        card.DemoCombo->setCurrentIndex(demo);
        card.DemoChange();
        EXPECT_EQ(Text(card.WidthEdit, QAccessible::Name), card.WidthLabel->text()) << demo;
        if (!english) {
            EXPECT_EQ(card.WidthLabel->text(), QString::fromUtf8(caption)) << demo;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, CardAccessInLanguage,
                         ::testing::Values(Language::Chinese, Language::English),
                         ::testing::PrintToStringParamName());

// A key's name and state change with the word shown; a repeated word changes neither.
TEST(CardKeysAccess, ANewWordRenamesTheKeysItChanges) {
    RunnerRegistry runners;
    TTestCard card(nullptr, runners);
    TKeyIndicator* key8 = card.KeyButtons[8];
    card.ShowKeys(0xFFFE);  // bit 0: key 8 pressed
    EXPECT_EQ(Text(key8, QAccessible::Name), QString::fromUtf8("按键 8：按下"));
    EXPECT_TRUE(Face(key8)->state().checked);
    card.ShowKeys(0xFFFD);  // key 8 released, key 9 pressed
    EXPECT_EQ(Text(key8, QAccessible::Name), QString::fromUtf8("按键 8：松开"));
    EXPECT_FALSE(Face(key8)->state().checked);
    EXPECT_EQ(Text(card.KeyButtons[9], QAccessible::Name), QString::fromUtf8("按键 9：按下"));
}

}  // namespace
