// Operations on the application's windows shared by the lifecycle, web view, tray and shortcut
// handlers. None of them reports an error to its caller.
#pragma once

#include <optional>

#include "shell/app.h"
#include "shell/image.h"
#include "shell/window.h"

namespace tovi::app {

// Writes the main window's current http(s) address, without user name and password, to
// "last-url.txt" in the application data folder; when the page failed to load, the file is removed
// instead.
void save_last_url(shell::App& app);

// Sets the application's default window icon, then the icon built into the executable.
void reapply_window_icon(shell::App& app, shell::Window& window);

// The icon built into the executable; nullopt (with one diagnostic line) when it is unusable.
std::optional<shell::Image> load_taskbar_icon();

void show_window_if_hidden(shell::App& app, shell::Window& window);
void hide_all_windows(shell::App& app);
// Unminimizes and shows every window, then focuses the main window (else the first one).
void show_all_windows(shell::App& app);
// Hides all windows when any is on screen (visible and not minimized), else shows them all.
void toggle_all_windows(shell::App& app);

// Opens a further window "tovi-N" on a thread of its own, which the run time owns, and returns at
// once.
void spawn_new_window(shell::App& app);
// The body of that thread: builds the window hidden and shows it 3 seconds later at the latest.
void open_new_window(shell::App& app);
// Shows the window 3 seconds from now unless it is visible by then; returns at once.
void show_window_later(shell::App& app, shell::WindowHandle window);

}  // namespace tovi::app
