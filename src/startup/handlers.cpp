// The handlers the start-up sequence registers: page load, native commands, setup, window and run
// events, and later launches. Each hands its event to the module that owns the behaviour.
#include "startup/handlers.h"

#include "app/invoke/dispatcher.h"
#include "startup/context/context_builder.h"
#include "startup/lifecycle/lifecycle_handlers.h"
#include "startup/lifecycle/main_window_visibility.h"
#include "startup/setup/setup_app.h"

namespace tovi::startup {

// The flag is a shared pointer, so the closure holds the same atomic that the window-event and
// second-launch handlers set. start_hidden is fixed when the hook is made.
shell::PageLoadHook make_page_load_hook(VisibilityHandledFlag visibility_handled, bool start_hidden) {
  return [visibility_handled = std::move(visibility_handled), start_hidden](
             shell::App& app, const shell::WindowHandle& window, const shell::PageLoadEvent& event) {
    handle_page_load(app, window, event, visibility_handled, start_hidden);
  };
}

// The dispatcher function itself serves as the handler; nothing is captured.
shell::CommandHandler make_command_handler() { return app::dispatch_command; }

// The captures move into the closure once. Because the lambda is not mutable, each run copies
// their fields into SetupInputs. The capability document and the tray id are not part of the
// captures and are filled in here.
shell::SetupHook make_setup_hook(SetupCaptures captures) {
  return [captures = std::move(captures)](shell::App& app) -> Status<> {
    return setup_app(app, SetupInputs{
                              .shell_config = captures.shell_config,
                              .tovi_config = captures.tovi_config,
                              .activation_shortcut = captures.activation_shortcut,
                              .visibility_handled = captures.visibility_handled,
                              .tray_enabled = captures.tray_enabled,
                              .multi_window = captures.multi_window,
                              .start_hidden = captures.start_hidden,
                              .capability_document = capability_document(),
                              .shell_tray_id = std::string(kShellTrayId),
                              .make_global_shortcut_plugin = captures.make_global_shortcut_plugin,
                              .read_image_file = captures.read_image_file,
                          });
  };
}

// Both flags are captured by value when the handler is made, so the handler keeps the values it
// was built with.
shell::WindowEventHandler make_window_event_handler(VisibilityHandledFlag visibility_handled, bool remember_last_url,
                                                    bool hide_on_close) {
  return [visibility_handled = std::move(visibility_handled), remember_last_url, hide_on_close](
             shell::App& app, const shell::WindowHandle& window, shell::WindowEvent& event) {
    handle_window_event(app, window, event, visibility_handled, remember_last_url, hide_on_close);
  };
}

// Captured by value; handle_run_event acts only on the exit request and on the exit itself.
shell::RunEventHandler make_run_event_handler(bool remember_last_url, bool fullscreen) {
  return [remember_last_url, fullscreen](shell::App& app, const shell::RunEvent& event) {
    handle_run_event(app, event, remember_last_url, fullscreen);
  };
}

// Through the shared flag, a second launch marks the main window's visibility as handled, which
// keeps the delayed first show away.
shell::SecondInstanceHandler make_second_instance_callback(VisibilityHandledFlag visibility_handled, bool multi_window) {
  // The later launch's arguments and working directory are not used.
  return [visibility_handled = std::move(visibility_handled), multi_window](
             shell::App& app, const std::vector<std::string>&, const std::string&,
             const std::string& activation_token) {
    handle_second_instance(app, visibility_handled, multi_window, activation_token);
  };
}

}  // namespace tovi::startup
