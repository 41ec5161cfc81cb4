// Whether the main window's page failed to load (a network error, or an HTTP error status such as
// 404 or 414). An address that failed is not one to come back to: the last-address file then
// keeps no address, and the next start opens the configured one.
#pragma once

#include "shell/app.h"
#include "shell/events.h"
#include "shell/window.h"

namespace tovi::app {

// Notes what a finished load of the main window came to (page-load hook, main thread).
void note_main_page_load(shell::App& app, const shell::WindowHandle& window, const shell::PageLoadEvent& event);

// Whether the main window's last finished load failed.
bool main_page_load_failed(const shell::App& app);

}  // namespace tovi::app
