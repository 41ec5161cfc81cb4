// The window-event and run-event handlers and the second-launch callback.
#include "startup/handlers.h"
#include "startup/lifecycle/lifecycle_handlers.h"

namespace tovi::startup {

shell::WindowEventHandler make_window_event_handler(VisibilityHandledFlag visibility_handled, bool remember_last_url,
                                                    bool hide_on_close) {
  // The lambda owns its copy of the flag handle, so every window event sees the same atomic as the
  // page-load hook and the tray.
  return [visibility_handled = std::move(visibility_handled), remember_last_url, hide_on_close](
             shell::App& app, const shell::WindowHandle& window, shell::WindowEvent& event) {
    handle_window_event(app, window, event, visibility_handled, remember_last_url, hide_on_close);
  };
}

shell::RunEventHandler make_run_event_handler(bool remember_last_url) {
  // This keeps only the remember-last-url choice and passes it on each run event.
  return [remember_last_url](shell::App& app, const shell::RunEvent& event) {
    handle_run_event(app, event, remember_last_url);
  };
}

shell::SecondInstanceHandler make_second_instance_callback(VisibilityHandledFlag visibility_handled, bool multi_window) {
  // The later launch's arguments and working directory are not used.
  return [visibility_handled = std::move(visibility_handled), multi_window](
             shell::App& app, const std::vector<std::string>&, const std::string&) {
    // Every later launch reaches handle_second_instance with the shared flag, so it can count as
    // the visibility decision before the delayed show fires.
    handle_second_instance(app, visibility_handled, multi_window);
  };
}

}  // namespace tovi::startup
