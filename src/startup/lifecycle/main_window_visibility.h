// When the main window becomes visible without a user action: at its first finished page load or
// 3 seconds after start-up, whichever comes first, and only when nothing has decided its
// visibility before (the tray, the shortcut, a close request or a second launch).
#pragma once

#include <atomic>
#include <chrono>

#include "startup/startup_flags.h"
#include "shell/app.h"
#include "shell/events.h"
#include "shell/window.h"

namespace tovi::startup {

inline constexpr std::chrono::milliseconds kDelayedFirstShow{3000};

// Marks the visibility as decided; true only for the one caller that found it undecided.
bool claim_automatic_show(std::atomic<bool>& visibility_handled);

// Shows the window on a worker (without focusing it) when this is the first decision.
void show_main_window_once(shell::App& app, shell::WindowHandle window, const VisibilityHandledFlag& visibility_handled);
// Runs show_main_window_once 3 seconds from now.
void show_main_window_later(shell::App& app, shell::WindowHandle window, VisibilityHandledFlag visibility_handled);
// Shows the window and gives it its icons again.
void reveal_window(shell::App& app, shell::Window& window);
// Minimizes, then hides the window.
void hide_window_after_close(shell::Window& window);

// The page-load hook: a finished load (other than an "about:" page) shows the main window once,
// unless it starts hidden, and shows a further window whenever it is hidden. It also notes whether
// the main window's page failed to load, for the last address.
void handle_page_load(shell::App& app, const shell::WindowHandle& window, const shell::PageLoadEvent& event,
                      const VisibilityHandledFlag& visibility_handled, bool start_hidden);

}  // namespace tovi::startup
