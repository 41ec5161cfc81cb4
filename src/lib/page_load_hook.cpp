// The page-load hook: shows the main window once its first page has loaded (unless it starts hidden).
#include "lib/handlers.h"

namespace tovi::lib {

shell::PageLoadHook make_page_load_hook(VisibilityHandledFlag visibility_handled, bool start_hidden) {
  // Without a main window yet there is nothing to show; the window builder's page-load handling
  // takes these values when it lands.
  return [visibility_handled = std::move(visibility_handled), start_hidden](
             shell::App&, const shell::WindowHandle&, const shell::PageLoadEvent&) {
    (void)visibility_handled;
    (void)start_hidden;
  };
}

}  // namespace tovi::lib
