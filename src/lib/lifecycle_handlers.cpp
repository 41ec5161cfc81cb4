// The window-event and run-event handlers and the second-launch callback.
#include "lib/handlers.h"

namespace tovi::lib {

shell::WindowEventHandler make_window_event_handler(VisibilityHandledFlag visibility_handled, bool remember_last_url,
                                                    bool hide_on_close) {
  // Windows close as the shell closes them; nothing is saved on the way yet.
  return [visibility_handled = std::move(visibility_handled), remember_last_url, hide_on_close](
             shell::App&, const shell::WindowHandle&, shell::WindowEvent&) {
    (void)visibility_handled;
    (void)remember_last_url;
    (void)hide_on_close;
  };
}

shell::RunEventHandler make_run_event_handler(bool remember_last_url) {
  return [remember_last_url](shell::App&, const shell::RunEvent&) { (void)remember_last_url; };
}

shell::SecondInstanceHandler make_second_instance_callback(VisibilityHandledFlag visibility_handled, bool multi_window) {
  return [visibility_handled = std::move(visibility_handled), multi_window](
             shell::App&, const std::vector<std::string>&, const std::string&) {
    (void)visibility_handled;
    (void)multi_window;
  };
}

}  // namespace tovi::lib
