// The global-shortcut plugin on Linux: keybinder-3.0, which grabs keys on the X11 root window.
// Under Wayland, or when another program holds the combination, binding fails with a text.
// keybinder reports presses only, so every event is ShortcutState::Pressed.
#pragma once

#include <memory>

#include "base/result.h"
#include "shell/global_shortcut.h"

namespace tovi::shell::gtk {

Result<std::shared_ptr<GlobalShortcutPlugin>> make_global_shortcut_plugin(ShortcutHandler handler);

}  // namespace tovi::shell::gtk
