// Transient messages shown inside a page by its toast script.
#pragma once

#include <string>
#include <string_view>

namespace tovi::util {

// The script that asks the page's `toviToast` to show `message`. The message is written as a
// string literal, so no text can escape it and run as script.
std::string toast_script(std::string_view message);

}  // namespace tovi::util
