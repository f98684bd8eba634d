#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The names a script may use for what the chip tables and the virtual board list.
namespace script {

// A register by the name its entry in the chip tables gives after the address ("译码寄存器"),
// or by that name in the language of the installed translation, in lower case with a '-'
// for each blank ("decode", "digit-0", "blink-digits-0-7").
std::optional<std::uint8_t> RegisterNamed(std::string_view name);
// True when `address` is one of the registers the chip tables list.
bool IsListedRegister(std::int32_t address);

// A demonstration by its short name ("decimal-count", ..., "date-time"): its place in the
// list, from 0.
std::optional<int> DemoNamed(std::string_view name);
// Every short name, in list order, separated by ", ".
std::string DemoNameList();

}  // namespace script
