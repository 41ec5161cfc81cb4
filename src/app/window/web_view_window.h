// Building a window and its web view from the first window description of the configuration.
#pragma once

#include <optional>
#include <string>

#include "app/config/tovi_config.h"
#include "base/result.h"
#include "shell/app.h"
#include "shell/settings/shell_config.h"
#include "shell/window.h"
#include "shell/window_options.h"

namespace tovi::app {

struct WindowBuildOptions {
  shell::WindowUrl url;
  std::optional<shell::PopupFeatures> features;  // only for pop-ups
  std::string label;
  bool visible = false;
};

// The window described first in the configuration, built hidden with its configured address.
Result<shell::WindowHandle> open_configured_window(shell::App& app, const ToviConfig& tovi_config,
                                                   const shell::ShellConfig& shell_config, const std::string& label);

// Every window of the application is made here, whatever its label, from the first window
// description: profile folder, last address (main window only), scripts, size, flags, browser
// arguments, proxy, hooks, then password autosave once it exists.
Result<shell::WindowHandle> build_webview_window(shell::App& app, const ToviConfig& tovi_config,
                                                 const shell::ShellConfig& shell_config, WindowBuildOptions options);

}  // namespace tovi::app
