// The window-state plugin on GTK: restores each window from ".window-state.json" in the
// application data folder when it is created, and saves with its own flag set when a window
// closes and when the application exits.
#pragma once

#include <cstdint>
#include <memory>

#include "shell/window_state.h"

namespace tovi::shell::gtk {

std::shared_ptr<WindowStatePlugin> make_window_state_plugin(std::uint32_t flags);

}  // namespace tovi::shell::gtk
