#include "startup/startup_flags.h"

namespace tovi::startup {

StartupFlags derive_startup_flags(const app::ToviConfig& config) {
  const app::WindowConfig& first = config.windows.front();
  StartupFlags flags;
  flags.hide_on_close = first.hide_on_close;
  // Only a remote start address is worth remembering, and never from a private session.
  flags.remember_last_url = first.url_type == "web" && !first.incognito;
  flags.activation_shortcut = first.activation_shortcut;
  flags.fullscreen = first.fullscreen;
  flags.tray_enabled = config.system_tray.current();
  // Starting in the tray needs a tray to start in.
  flags.start_hidden = first.start_to_tray && flags.tray_enabled;
  flags.multi_window = config.multi_window;
  flags.multi_instance = config.multi_instance;
  return flags;
}

}  // namespace tovi::startup
