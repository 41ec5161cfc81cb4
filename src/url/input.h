// Input clean-up before parsing: the URL Standard strips leading and trailing C0 controls and spaces and
// removes every tab and newline; text that is not valid UTF-8 gets U+FFFD for each bad sequence, as a
// browser's string conversion would.
#pragma once

#include <string>
#include <string_view>

namespace tovi::url::detail {

// Returns input itself when nothing needs removing or replacing, else a view of scratch.
std::string_view clean_input(std::string_view input, std::string& scratch);

}  // namespace tovi::url::detail
