// Found strings as error texts quote them.
#pragma once

#include <string>
#include <string_view>

namespace tovi::json {

// `text` (UTF-8) in double quotes. Quote, backslash, tab, line feed, carriage return and NUL get a
// backslash escape; characters that would not show as themselves (other controls, format characters,
// separators other than the space, private-use and unassigned code points) and combining marks, wherever
// they stand, are written as \u{hex}; everything else is kept. Invalid UTF-8 shows as U+FFFD.
std::string quote_for_message(std::string_view text);

}  // namespace tovi::json
