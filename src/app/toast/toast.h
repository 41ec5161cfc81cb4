// Transient messages shown inside a page by its toast script.
#pragma once

#include <string>
#include <string_view>

namespace tovi::shell {
class Window;
}

namespace tovi::app {

// The script that asks the page's `toviToast` to show `message`. The message is written as a
// string literal, so no text can escape it and run as script.
std::string toast_script(std::string_view message);

// Hands the toast script to the window's web view without waiting for the page. A refused
// evaluation is printed as a diagnostic line; the caller is not told.
void show_toast(shell::Window& window, std::string_view message);

}  // namespace tovi::app
