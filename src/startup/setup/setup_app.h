// The setup hook: runs once when the event loop is ready, before any application window exists.
// In order: grants the commands to the configured web origins, stores the shared window state,
// builds the hidden main window, puts the tray in place (or removes the shell's own), binds the
// activation shortcut and schedules the delayed first show.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/config/tovi_config.h"
#include "base/result.h"
#include "startup/startup_flags.h"
#include "shell/app.h"
#include "shell/global_shortcut.h"
#include "shell/image.h"
#include "shell/settings/shell_config.h"

namespace tovi::startup {

// The identifier of the capability that grants the permission document to the configured origins.
inline constexpr std::string_view kConfiguredOriginsCapability = "tovi-configured-origins";

struct SetupInputs {
  shell::ShellConfig shell_config;
  app::ToviConfig tovi_config;
  std::string activation_shortcut;  // as configured; empty: none
  VisibilityHandledFlag visibility_handled;
  bool tray_enabled = false;
  bool multi_window = false;
  bool start_hidden = false;

  // The permission document's text, read again for the run-time capability.
  std::string_view capability_document;
  // The id of the menu-less tray icon the shell creates from its settings.
  std::string shell_tray_id;
  // Makes the global-shortcut plugin; empty when the platform has none.
  shell::GlobalShortcutPluginFactory make_global_shortcut_plugin;
  // Reads the configured tray icon file.
  std::function<Result<shell::Image>(const std::filesystem::path&)> read_image_file;
};

// An error ends the start-up: a configured web address that is no literal http(s) origin, a
// capability the shell refuses, a main window or tray that cannot be built. A bad or unbindable
// shortcut and a missing tray icon only print a diagnostic line.
Status<> setup_app(shell::App& app, SetupInputs inputs);

// The tray menu: "New Window" (only with multi_window), "Hide", "Show", "Quit".
shell::Menu tray_menu(bool multi_window);

}  // namespace tovi::startup
