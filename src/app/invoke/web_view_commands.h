// The commands that act on windows and web views: theme, zoom and navigation.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace tovi::shell {
class App;
class Window;
}  // namespace tovi::shell

namespace tovi::app {

// Dark for exactly "dark", light for anything else, on every window; failures are ignored.
void update_theme_mode(shell::App& app, std::string_view mode);

// percent / 100, kept within 0.3 to 2.0, on the calling web view.
Status<> set_zoom(shell::Window& window, double percent);

// "reload", "back" or "forward" (exactly); a failed reload or step is only printed.
Status<> webview_navigate(shell::Window& window, std::string_view action);

// Steps the calling web view's history on the main thread; falls back to the page's own history
// when the step cannot be queued.
void step_webview_history(shell::Window& window, bool back);

}  // namespace tovi::app
