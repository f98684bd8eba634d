// The window's language: chosen from the locale's variables or by --lang, and the English
// translation as the program loads it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <map>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/Language.h"
#include "card/CardTexts.h"
#include "chip/ChipTables.h"
#include "platform/Translate.h"

namespace {

using Variables = std::map<std::string, std::string>;

EnvironmentLookup From(const Variables& variables) {
    return [variables](const char* name) {
        const auto found = variables.find(name);
        return found != variables.end() ? found->second : std::string();
    };
}

struct LocaleRow {
    Variables variables;
    Language expected;
};

TEST(Language, FollowsTheLocaleOfMessages) {
    const LocaleRow rows[] = {
        {{}, Language::Chinese},
        {{{"LANG", "C"}}, Language::Chinese},
        {{{"LANG", "C.UTF-8"}}, Language::Chinese},
        {{{"LANG", "POSIX"}}, Language::Chinese},
        {{{"LANG", "zh_CN.UTF-8"}}, Language::Chinese},
        {{{"LANG", "de_DE.UTF-8"}}, Language::Chinese},
        {{{"LANG", "en"}}, Language::English},
        {{{"LANG", "en_GB.UTF-8"}}, Language::English},
        {{{"LANG", "en_US@euro"}}, Language::English},
        {{{"LANG", "eng"}}, Language::Chinese},  // not English: another language's code
        // LC_ALL before LC_MESSAGES before LANG.
        {{{"LC_ALL", "en_US.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, Language::English},
        {{{"LC_ALL", "zh_CN.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, Language::Chinese},
        {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, Language::English},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "en_US.UTF-8"}}, Language::English},
        // LANGUAGE before all of them, its first language that the program has...
        {{{"LANGUAGE", "en_GB:zh"}, {"LANG", "zh_CN.UTF-8"}}, Language::English},
        {{{"LANGUAGE", "fr:de:zh_TW"}, {"LANG", "en_US.UTF-8"}}, Language::Chinese},
        {{{"LANGUAGE", "fr::en"}, {"LC_ALL", "zh_CN.UTF-8"}}, Language::English},
        {{{"LANGUAGE", "fr"}, {"LANG", "en_US.UTF-8"}}, Language::English},
        // ...but not in the C locale, where the messages are the program's own.
        {{{"LANGUAGE", "en"}, {"LANG", "C"}}, Language::Chinese},
        {{{"LANGUAGE", "en"}}, Language::Chinese},
    };
    for (const LocaleRow& row : rows) {
        std::string shown;
        for (const auto& [name, value] : row.variables) {
            shown += name + "=" + value + " ";
        }
        EXPECT_EQ(LanguageOfLocale(From(row.variables)), row.expected) << shown;
    }
}

TEST(Language, TheOptionOverridesTheLocale) {
    const Variables english = {{"LANG", "en_US.UTF-8"}};
    const Variables c = {{"LANG", "C"}};
    EXPECT_EQ(ChooseLanguage("zh", From(english)), Language::Chinese);
    EXPECT_EQ(ChooseLanguage("en", From(c)), Language::English);
    EXPECT_EQ(ChooseLanguage("", From(english)), Language::English);

    struct Row {
        std::vector<std::string> args;
        bool refused;
        std::string language;
    };
    const Row rows[] = {
        {{"--lang", "en"}, false, "en"}, {{"--lang=zh"}, false, "zh"},
        {{"--lang", "de"}, true, ""},    {{"--lang"}, true, ""},
        {{"--lang="}, true, ""},         {{"--lang", "--virtual-board"}, true, ""},
        {{"--lang", "EN"}, true, ""},    {{"--virtual-board", "--lang", "en"}, false, "en"},
    };
    for (const Row& row : rows) {
        const CommandLine line = CommandLine::Parse(row.args);
        EXPECT_EQ(line.exitNow, row.refused) << row.args.back();
        if (row.refused) {
            EXPECT_EQ(line.exitCode, CommandLine::UsageError);
            EXPECT_NE(line.err.find("--lang needs zh or en"), std::string::npos) << line.err;
        } else {
            EXPECT_EQ(line.language, row.language);
        }
    }
}

// The translation compiled into the program: loaded, it turns the texts into English and
// keeps the line-break pairs of those that have them; gone again, they are Chinese.
TEST(Language, EnglishTranslationTranslatesWhileInstalled) {
    {
        const ScopedTranslation english(Language::English);
        ASSERT_TRUE(english.Installed());
        EXPECT_EQ(platform::Tr(card::StartText), "Start");
        EXPECT_EQ(platform::Tr(chip::RegisterNames[27]), "0x1b Decode");
        const QString error = platform::Tr(card::FormatError);
        EXPECT_TRUE(error.startsWith("Wrong data format")) << error.toStdString();
        EXPECT_EQ(error.count("\n\r"), 4);
        EXPECT_EQ(platform::Tr(chip::NoChipSelectNote).count("\n\r"), 1);
        EXPECT_EQ(platform::Tr("VT4412"), "VT4412");  // names stay as they are
    }
    EXPECT_EQ(platform::Tr(card::StartText), QString::fromUtf8("开始"));
    const ScopedTranslation chinese(Language::Chinese);
    EXPECT_TRUE(chinese.Installed());
    EXPECT_EQ(platform::Tr(card::StartText), QString::fromUtf8("开始"));
}

// Qt's own texts (a message box's buttons, a text field's context menu) follow the window:
// Chinese from Qt's translation in the Chinese window, Qt's English in the English one.
TEST(Language, QtsOwnTextsFollowTheWindow) {
    struct Row {
        Language language;
        const char* ok;
        const char* selectAll;
    };
    for (const Row& row :
         {Row{Language::Chinese, "确定", "全选"}, Row{Language::English, "OK", "Select All"}}) {
        const ScopedTranslation translation(row.language);
        ASSERT_TRUE(translation.QtTextsInstalled())
            << ScopedTranslation::QtChineseTranslation << " is not in "
            << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString()
            << " (Debian's package qt6-translations-l10n)";
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Ok);
        EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove('&'), QString::fromUtf8(row.ok));
        QLineEdit edit;
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            texts << action->text();
        }
        EXPECT_TRUE(texts.join('|').contains(QString::fromUtf8(row.selectAll)))
            << texts.join('|').toStdString();
    }
}

}  // namespace
