// The one way the user's "quit" ends the application, whether it comes from the tray menu or from
// the session (a termination signal at logout, from a service manager or from a terminal).
#pragma once

#include <cstdint>

#include "shell/app.h"

namespace tovi::app {

// Window properties saved on quitting: size, position, maximized, visible and decorations, and the
// fullscreen state too for a fullscreen configuration (31 or 63).
constexpr std::uint32_t quit_window_state_flags(bool fullscreen) { return fullscreen ? 63u : 31u; }

// Saves the state of every window with the quit set (a failed save does not keep the user from
// quitting), then ends the application with 0. The exit event that follows saves the last address
// and ends the downloads in flight.
void quit_application(shell::App& app, bool fullscreen);

}  // namespace tovi::app
