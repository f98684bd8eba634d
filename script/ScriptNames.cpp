/*
 * Finds registers and demonstrations by comparing a script's word with each table entry in turn;
 * the first match wins. A register's place in chip::RegisterNames is turned into its address by
 * chip::RegisterAddress, while a demonstration's place in DemoShortNames is itself the result, so
 * the order of that table matters.
 */
#include "script/ScriptNames.h"

#include <QString>
#include <array>
#include <cstddef>

#include "chip/ChipTables.h"
#include "platform/Translate.h"

namespace script {
namespace {

// In the order of chip::DemoNames.
constexpr std::array<std::string_view, chip::DemoNames.size()> DemoShortNames = {
    "decimal-count",   "decimal-count-zeros", "hex-count",     "group-write", "segment-address",
    "extended-digits", "digit-blink",         "segment-blink", "date-time",
};

// What follows the address and its blank in an entry of the register list.
QString AfterAddress(const QString& entry) {
    // Cuts at the first blank only, so a name of several words stays whole; an entry without a
    // blank is returned unchanged.
    const qsizetype blank = entry.indexOf(' ');
    return blank < 0 ? entry : entry.mid(blank + 1);
}

QString AsWord(const QString& words) {
    return words.toLower().replace(' ', '-');
}

}  // namespace

std::optional<std::uint8_t> RegisterNamed(std::string_view name) {
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (std::size_t i = 0; i < chip::RegisterNames.size(); ++i) {
        const std::string_view entry = chip::RegisterNames[i];
        const QString written =
            AfterAddress(QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size())));
        // Translated anew on each call. A translated name "Digit 0" becomes "digit-0", a single
        // word that a script line can hold.
        const QString translated = AsWord(AfterAddress(platform::Tr(entry)));
        // Upper and lower case matter for the table's own name but not for the translated one.
        if (wanted == written || wanted.toLower() == translated) {
            return chip::RegisterAddress(static_cast<int>(i));
        }
    }
    return std::nullopt;
}

bool IsListedRegister(std::int32_t address) {
    for (std::size_t i = 0; i < chip::RegisterNames.size(); ++i) {
        if (chip::RegisterAddress(static_cast<int>(i)) == address) {
            return true;
        }
    }
    return false;
}

std::optional<int> DemoNamed(std::string_view name) {
    for (std::size_t i = 0; i < DemoShortNames.size(); ++i) {
        if (DemoShortNames[i] == name) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

std::string DemoNameList() {
    std::string list;
    for (const std::string_view name : DemoShortNames) {
        list += (list.empty() ? "" : ", ") + std::string(name);
    }
    return list;
}

}  // namespace script
