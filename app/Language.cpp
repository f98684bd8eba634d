/*
 * Chooses Chinese or English from the option or the locale variables, then puts the choice in
 * force. The variables arrive through a lookup function, so the choice works on any source of
 * them. The scoped object changes the application-wide default locale and translators, and its
 * destructor undoes both.
 */
#include "app/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdlib>
#include <optional>

namespace {

// "en", "en_GB", "en_GB.UTF-8", "en@quot": the language is what comes before _ . @
std::string_view LanguagePart(std::string_view locale) {
    return locale.substr(0, locale.find_first_of("_.@"));
}

std::optional<Language> Known(std::string_view locale) {
    const std::string_view language = LanguagePart(locale);
    if (language == "en") {
        return Language::English;
    }
    if (language == "zh") {
        return Language::Chinese;
    }
    return std::nullopt;
}

// The codeset is cut off first, so C.UTF-8 counts as plain C too.
bool IsPlainC(std::string_view locale) {
    return LanguagePart(locale) == "C" || locale == "POSIX";
}

}  // namespace

Language LanguageOfLocale(const EnvironmentLookup& environment) {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = environment(name);
        if (!locale.empty()) {
            break;
        }
    }
    // Returns before LANGUAGE is read: with LANG=C and LANGUAGE=en the answer is still Chinese.
    if (locale.empty() || IsPlainC(locale)) {
        return Language::Chinese;
    }
    // LANGUAGE lists the languages in the order wanted ("fr:en_GB:zh"); the first that the
    // program has decides.
    const std::string list = environment("LANGUAGE");
    std::string_view rest = list;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        if (const auto language = Known(rest.substr(0, colon))) {
            return *language;
        }
        // For fr:en_GB:zh, fr is unknown, the rest becomes en_GB:zh and English is returned. The
        // last entry has no colon: npos + 1 would wrap to 0 and read the same entry forever.
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return Known(locale).value_or(Language::Chinese);
}

Language ChooseLanguage(std::string_view option, const EnvironmentLookup& environment) {
    if (option == "en") {
        return Language::English;
    }
    if (option == "zh") {
        return Language::Chinese;
    }
    return LanguageOfLocale(environment);
}

std::string ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

ScopedTranslation::ScopedTranslation(Language language) {
    // previousLocale_ was built before this body runs, so it already holds the default that is
    // replaced here.
    QLocale::setDefault(language == Language::English
                            ? QLocale(QLocale::English, QLocale::UnitedStates)
                            : QLocale(QLocale::Chinese, QLocale::China));
    if (language == Language::Chinese) {
        // Nothing has to load for the program's own texts; a missing Qt file only clears
        // qtInstalled_.
        installed_ = true;
        qtInstalled_ = qtTranslator_.load(QString::fromUtf8(QtChineseTranslation),
                                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                       QCoreApplication::installTranslator(&qtTranslator_);
        return;
    }
    installed_ = translator_.load(QStringLiteral(":/i18n/vt441x-tester_en.qm")) &&
                 QCoreApplication::installTranslator(&translator_);
}

ScopedTranslation::~ScopedTranslation() {
    // Removing a translator that was never installed does nothing, so both languages can share
    // this path.
    QCoreApplication::removeTranslator(&translator_);
    QCoreApplication::removeTranslator(&qtTranslator_);
    QLocale::setDefault(previousLocale_);
}
