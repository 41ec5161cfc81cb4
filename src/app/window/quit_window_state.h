// What every way out of the application saves of its windows, whether the user quits from the tray,
// closes the last window, or the session ends the process (a termination signal at logout, from a
// service manager or from a terminal).
#pragma once

#include <cstdint>

#include "shell/app.h"
#include "shell/window_state.h"

namespace tovi::app {

// Size, position, maximized, visible and decorations, and the fullscreen state too for a
// fullscreen configuration.
constexpr std::uint32_t quit_window_state_flags(bool fullscreen) {
  using namespace shell::window_state_flag;
  return (fullscreen ? 1u : 0u) * kFullscreen + (kSize | kPosition | kMaximized | kVisible | kDecorations);
}

// Saves the state of every window with the quit set; a failed save does not keep the application
// from ending.
void save_windows_on_quit(shell::App& app, bool fullscreen);

}  // namespace tovi::app
