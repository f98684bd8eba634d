#pragma once

#include <string>
#include <string_view>

// Windows only: the system speaks UTF-16 where the program speaks UTF-8.
namespace platform {

// `utf8` as UTF-16; a byte that is not part of valid UTF-8 becomes U+FFFD.
std::wstring WideText(std::string_view utf8);

// `wide` as UTF-8.
std::string Utf8Text(std::wstring_view wide);

// The system's words for the error `code` (GetLastError's), in UTF-8, without a line break.
std::string SystemErrorText(unsigned long code);

}  // namespace platform
