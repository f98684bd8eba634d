#pragma once

#include <string>
#include <string_view>

namespace platform {

// `text` in double quotes, ready to go inside one line of a message: a text the user or a
// device gave (a file name, an option) cannot break the line, forge a second one or steer
// the terminal. Tab, line feed and carriage return become \t, \n and \r; a quote and a
// backslash are escaped with a backslash; any other control character (C0, DEL, C1) and
// any byte that is not part of valid UTF-8 becomes \xNN, byte by byte. Printable UTF-8 (a
// Chinese file name) stays as it is, so an ordinary text reads the same as in plain quotes.
std::string QuotedText(std::string_view text);

}  // namespace platform
