#pragma once

#include <QLocale>
#include <QTranslator>
#include <functional>
#include <string>
#include <string_view>

// The language of the window. Its texts are written in Chinese; English comes from the
// translation compiled into the program (translations/).
enum class Language { Chinese, English };

// The value of an environment variable, empty where it is not set.
using EnvironmentLookup = std::function<std::string(const char* name)>;

// The language the user's locale asks for, by the rule of gettext: the locale of messages is
// the first of LC_ALL, LC_MESSAGES and LANG that is set; unless it is C or POSIX, the list in
// LANGUAGE comes first. English for an `en` entry, Chinese for a `zh` one and for every
// locale without either (C and POSIX too).
Language LanguageOfLocale(const EnvironmentLookup& environment);

// `option` is the value of --lang: "zh", "en", or empty to follow the locale.
Language ChooseLanguage(std::string_view option, const EnvironmentLookup& environment);

// Reads the variables of this process.
std::string ProcessEnvironment(const char* name);

// The translation of `language` in use for the object's lifetime (none for Chinese, the
// language the texts are written in), Qt's own texts in that language (its buttons and
// context menus: qtbase_zh_CN from Qt's translations, where it is installed; Qt speaks
// English by itself), and the default locale of that language (QLocale()), which tells which
// pictures to show. Made after the application object and before any window: a text is
// translated, and a picture chosen, when its control is made.
class ScopedTranslation {
  public:
    explicit ScopedTranslation(Language language);
    ~ScopedTranslation();
    ScopedTranslation(const ScopedTranslation&) = delete;
    ScopedTranslation& operator=(const ScopedTranslation&) = delete;

    // False when the English translation could not be loaded: the texts stay Chinese.
    bool Installed() const { return installed_; }
    // False when Qt's own texts stay English in a Chinese window (its translation is not
    // installed).
    bool QtTextsInstalled() const { return qtInstalled_; }

    // Qt's own translation of the Chinese window, in Qt's translations folder.
    static constexpr const char* QtChineseTranslation = "qtbase_zh_CN";

  private:
    QTranslator translator_;
    QTranslator qtTranslator_;
    bool qtInstalled_ = true;
    QLocale previousLocale_;
    bool installed_ = false;
};
