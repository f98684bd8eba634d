/*
 * Checks the application-wide look: the style sheet, the start-up name, desktop entry and icon,
 * and the box shown when a sheet cannot be applied. Sheet, palette and name belong to the one
 * QApplication the tests share, so the fixture saves them as it is constructed and puts them back
 * in TearDown. Message boxes are captured in a list, where a test can count them and read their
 * words.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QStringList>
#include <utility>

#include "app/ApplicationSetup.h"
#include "app/Language.h"
#include "app/SlateClassico.h"
#include "platform/MainThread.h"
#include "platform/ShowMessage.h"
#include "tests/app/WindowFixture.h"

namespace {

struct StyleTest : WindowFixture {
    QStringList errors;
    // Declared after errors, which the callback fills: members are destroyed in reverse order, so
    // the capture ends while the list still exists.
    platform::ScopedMessageCapture capture{[this](const QString& text) { errors << text; }};
    QString sheetBefore = qApp->styleSheet();
    QString nameBefore = QApplication::applicationName();
    QPalette paletteBefore = QApplication::palette();

    void TearDown() override {
        // The window goes first, so it is not restyled while the old sheet and palette return.
        WindowFixture::TearDown();
        qApp->setStyleSheet(sheetBefore);
        QApplication::setPalette(paletteBefore);
        QApplication::setApplicationName(nameBefore);
        platform::InstallQtHandOverWaker();
    }
};

TEST_F(StyleTest, TheStyleTravelsInTheProgramAndKeepsTheRedTexts) {
    ASSERT_TRUE(slate::TrySetStyle(*qApp));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    EXPECT_NE(QApplication::palette().color(QPalette::Window),
              paletteBefore.color(QPalette::Window));

    Build(0);
    form->show();
    // Read with the sheet in force; Label_64 below shows that the style does not simply turn every
    // label red.
    EXPECT_EQ(form->Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(form->Label_72->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_NE(form->Label_64->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(StyleTest, SetUpGivesTheTitleAndTheLook) {
    SetUpApplication(*qApp);
    EXPECT_EQ(QApplication::applicationName(), "VT441x USB-SPI Controller");
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

// The desktop matches the window to the installed menu entry by this name, and the window
// shows the program's icon in every size the package installs.
TEST_F(StyleTest, SetUpGivesTheDesktopEntryAndTheIcon) {
    SetUpApplication(*qApp);
    EXPECT_EQ(QGuiApplication::desktopFileName(), "vt441x-tester");
    const QString entry = QString::fromUtf8(VT_SOURCE_DIR "/packaging/") +
                          QGuiApplication::desktopFileName() + QStringLiteral(".desktop");
    QFile desktopFile(entry);
    ASSERT_TRUE(desktopFile.open(QIODevice::ReadOnly)) << entry.toStdString();
    // The line breaks on both sides demand the whole line, so a longer icon name would not match.
    EXPECT_TRUE(QString::fromUtf8(desktopFile.readAll()).contains("\nIcon=vt441x-tester\n"));
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : IconSizes) {
        EXPECT_EQ(icon.pixmap(QSize(size, size)).size(), QSize(size, size)) << size;
        // An icon can scale a larger picture down, so the pixmap's size alone does not prove that
        // this size is there; loading the resource by its number does.
        EXPECT_FALSE(QPixmap(QString::fromUtf8(IconResource).arg(size)).isNull()) << size;
    }
    Build(0);
    form->show();
    EXPECT_EQ(form->windowIcon().cacheKey(), icon.cacheKey());
}

TEST_F(StyleTest, AStyleThatCannotBeReadIsReportedAndTheDefaultLookStays) {
    // Two ways to fail: the first path does not exist, the second opens but yields no bytes.
    for (const char* resource : {":/styles/no-such-style.qss", "/dev/null"}) {
        SCOPED_TRACE(resource);
        errors.clear();
        EXPECT_FALSE(slate::TrySetStyle(*qApp, resource));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.front().contains("Slate Classico"));
        EXPECT_EQ(qApp->styleSheet(), sheetBefore);
    }
}

// The box speaks the window's language, as every box does.
TEST_F(StyleTest, TheStylesBoxIsInTheWindowsLanguage) {
    for (const auto& [language, words] : {std::pair{Language::Chinese, "缺失或为空"},
                                          std::pair{Language::English, "cannot be applied"}}) {
        // Lives for one round, so one language is taken down before the next is installed.
        const ScopedTranslation translation(language);
        errors.clear();
        EXPECT_FALSE(slate::TrySetStyle(*qApp, ":/styles/no-such-style.qss"));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.front().contains(QString::fromUtf8(words)))
            << errors.front().toStdString();
        EXPECT_TRUE(errors.front().contains(":/styles/no-such-style.qss"));
    }
}

}  // namespace
