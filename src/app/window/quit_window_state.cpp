/*
 * Saves every window's state through the registered WindowStatePlugin, if present, with the quit
 * flags; the result is ignored.
 */
#include "app/window/quit_window_state.h"

#include <memory>

namespace tovi::app {

void save_windows_on_quit(shell::App& app, bool fullscreen) {
  if (auto plugin = std::dynamic_pointer_cast<shell::WindowStatePlugin>(app.plugin(shell::WindowStatePlugin::kName))) {
    (void)plugin->save_window_state(app, quit_window_state_flags(fullscreen));
  }
}

}  // namespace tovi::app
