// The shell's own command groups, reached as "plugin:<group>|<command>":
//  window  (theme, start_dragging, toggle_maximize, is_fullscreen, set_fullscreen, set_resizable,
//           maximize, minimize, close) on the calling window;
//  webview (print, internal_toggle_devtools) on the calling web view;
//  path    (resolve_directory, resolve, normalize, join, dirname, extname, basename, is_absolute);
//  shell   (open) for http, https, mailto and tel addresses only.
// The backend adds the first three by itself; the shell plugin is added by the application.
#pragma once

#include <memory>
#include <vector>

#include "shell/plugin.h"

namespace tovi::shell {

std::vector<std::shared_ptr<Plugin>> make_core_plugins();
std::shared_ptr<Plugin> make_shell_plugin();

}  // namespace tovi::shell
