// The spin edit's rules: limits apart from the value, clamping only between differing limits,
// a text that is not a number reading as the minimum, and typed values brought into the
// limits when the edit loses the focus.
#include <gtest/gtest.h>

#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <string>

#include "platform/TSpinEdit.h"

namespace {

struct SpinEdit : ::testing::Test {
    TSpinEdit edit;

    void SetLimits(int min, int max) {
        edit.SetMinValue(min);
        edit.SetMaxValue(max);
    }
    void Type(const QString& text) {
        edit.selectAll();
        QTest::keyClicks(&edit, text);
    }
    void LoseFocus() {
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(&edit, &leave);
    }
};

TEST_F(SpinEdit, StartsAtZeroWithBothLimitsZero) {
    EXPECT_EQ(edit.MinValue(), 0);
    EXPECT_EQ(edit.MaxValue(), 0);
    EXPECT_EQ(edit.text(), "0");
    EXPECT_EQ(edit.Value(), 0);
}

struct SetCase {
    int min;
    int max;
    int set;
    int stored;
};

TEST_F(SpinEdit, SettingTheValueClampsOnlyBetweenDifferingLimits) {
    const SetCase cases[] = {
        {0, 0, 7, 7},     // equal limits: stored unchanged
        {1, 1, 3, 3},     //
        {1, 5, 3, 3},     // inside
        {1, 5, 0, 1},     // below
        {1, 5, 9, 5},     // above
        {1, 5, -20, 1},   //
        {0, 15, 15, 15},  // at the top
    };
    for (const SetCase& c : cases) {
        SetLimits(c.min, c.max);
        edit.SetValue(c.set);
        EXPECT_EQ(edit.Value(), c.stored) << c.min << ".." << c.max << " set " << c.set;
        EXPECT_EQ(edit.text(), QString::number(c.stored));
    }
}

TEST_F(SpinEdit, SettingALimitKeepsThePresentValue) {
    SetLimits(0, 5);
    edit.SetValue(4);
    edit.SetMaxValue(2);
    EXPECT_EQ(edit.Value(), 4);
    edit.SetMinValue(6);
    EXPECT_EQ(edit.Value(), 4);
    EXPECT_EQ(edit.text(), "4");
}

struct TypedCase {
    const char* typed;
    int min;
    int max;
    int beforeLeaving;  // Value while the text is as typed
    const char* afterLeaving;
};

TEST_F(SpinEdit, TypedTextReadsAsANumberAndIsBroughtIntoTheLimitsOnLeaving) {
    const TypedCase cases[] = {
        {"3", 1, 5, 3, "3"},
        {"9", 1, 5, 9, "5"},
        {"-3", 0, 4, -3, "0"},
        {"", 1, 5, 1, "1"},
        {"-", 2, 5, 2, "2"},
        {"+4", 0, 9, 4, "4"},
        {"x7", 0, 9, 7, "7"},    // a letter is refused
                                 // while typing
        {"12", 3, 3, 12, "12"},  // equal limits leave it as typed
    };
    for (const TypedCase& c : cases) {
        SetLimits(c.min, c.max);
        edit.SetValue(c.min);
        Type(QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.Value(), c.beforeLeaving) << "typed '" << c.typed << "'";
        LoseFocus();
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.afterLeaving)) << "typed '" << c.typed << "'";
    }
}

struct StepCase {
    int min;
    int max;
    int start;
    Qt::Key key;
    int after;
};

TEST_F(SpinEdit, ArrowsStepByOneWithinTheLimits) {
    const StepCase cases[] = {
        {0, 4, 2, Qt::Key_Up, 3},   {0, 4, 2, Qt::Key_Down, 1}, {0, 4, 4, Qt::Key_Up, 4},
        {0, 4, 0, Qt::Key_Down, 0}, {1, 1, 3, Qt::Key_Up, 3},   {1, 1, 3, Qt::Key_Down, 3},
    };
    for (const StepCase& c : cases) {
        SetLimits(c.min, c.max);
        edit.SetValue(c.start);
        QTest::keyClick(&edit, c.key);
        EXPECT_EQ(edit.Value(), c.after) << c.min << ".." << c.max << " from " << c.start
                                         << (c.key == Qt::Key_Up ? " up" : " down");
    }
}

TEST_F(SpinEdit, AStepFromAValueAboveANewMaximumLandsInsideTheLimits) {
    SetLimits(0, 9);
    edit.SetValue(8);
    edit.SetMaxValue(5);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_EQ(edit.Value(), 8);  // no step up from above the maximum
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.Value(), 5);
}

}  // namespace
