/*
 * If a WindowStatePlugin is registered, saves window state with the quit flags, ignoring the
 * result, then exits with status 0.
 */
#include "app/window/quit_application.h"

#include <memory>

#include "shell/window_state.h"

namespace tovi::app {

void quit_application(shell::App& app, bool fullscreen) {
  if (auto plugin = std::dynamic_pointer_cast<shell::WindowStatePlugin>(app.plugin(shell::WindowStatePlugin::kName))) {
    (void)plugin->save_window_state(app, quit_window_state_flags(fullscreen));
  }
  app.exit(0);
}

}  // namespace tovi::app
