// The handlers the start-up sequence registers, each built from what it is given (handlers.cpp).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "app/config/tovi_config.h"
#include "startup/plugins.h"
#include "startup/startup_flags.h"
#include "shell/global_shortcut.h"
#include "shell/handlers.h"
#include "shell/image.h"
#include "shell/settings/shell_config.h"
#include "shell/single_instance.h"

namespace tovi::startup {

// What the setup hook is given; consumed when it runs (once).
struct SetupCaptures {
  shell::ShellConfig shell_config;
  app::ToviConfig tovi_config;
  std::string activation_shortcut;
  VisibilityHandledFlag visibility_handled;
  bool tray_enabled = false;
  bool multi_window = false;
  bool start_hidden = false;
  // Makes the global-shortcut plugin when an activation shortcut is configured.
  shell::GlobalShortcutPluginFactory make_global_shortcut_plugin;
  // The platform's reader of the tray icon's file.
  std::function<Result<shell::Image>(const std::filesystem::path&)> read_image_file;
};

shell::PageLoadHook make_page_load_hook(VisibilityHandledFlag visibility_handled, bool start_hidden);
shell::CommandHandler make_command_handler();
shell::SetupHook make_setup_hook(SetupCaptures captures);
shell::WindowEventHandler make_window_event_handler(VisibilityHandledFlag visibility_handled, bool remember_last_url,
                                                    bool hide_on_close);
shell::RunEventHandler make_run_event_handler(bool remember_last_url, bool fullscreen);
shell::SecondInstanceHandler make_second_instance_callback(VisibilityHandledFlag visibility_handled, bool multi_window);

}  // namespace tovi::startup
