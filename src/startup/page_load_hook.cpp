// The page-load hook: shows the main window once its first page has loaded (unless it starts hidden).
#include "startup/handlers.h"
#include "startup/lifecycle/main_window_visibility.h"

namespace tovi::startup {

shell::PageLoadHook make_page_load_hook(VisibilityHandledFlag visibility_handled, bool start_hidden) {
  return [visibility_handled = std::move(visibility_handled), start_hidden](
             shell::App& app, const shell::WindowHandle& window, const shell::PageLoadEvent& event) {
    handle_page_load(app, window, event, visibility_handled, start_hidden);
  };
}

}  // namespace tovi::startup
