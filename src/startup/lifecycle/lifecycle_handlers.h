// The handlers around the main window's life: close requests, the end of the application and a
// second launch of the program.
#pragma once

#include <string>
#include <vector>

#include "startup/startup_flags.h"
#include "shell/app.h"
#include "shell/events.h"
#include "shell/window.h"

namespace tovi::startup {

// A close request of the main window saves its address (when remembered); with hide_on_close the
// window is then minimized and hidden instead of closed. Further windows just close.
void handle_window_event(shell::App& app, const shell::WindowHandle& window, shell::WindowEvent& event,
                         const VisibilityHandledFlag& visibility_handled, bool remember_last_url, bool hide_on_close);

// A request to end the application (the tray's "Quit", the last window closed, a termination signal)
// saves the state of every window with the quit set. The exit event saves the main window's address
// once more (when remembered) and ends the downloads in flight.
void handle_run_event(shell::App& app, const shell::RunEvent& event, bool remember_last_url, bool fullscreen);

// With multi_window a second launch opens a further window; otherwise it brings the main window
// forward, when there still is one, as the answer to the launch's activation token. The launch's
// arguments and folder are not used.
void handle_second_instance(shell::App& app, const VisibilityHandledFlag& visibility_handled, bool multi_window,
                            const std::string& activation_token);

}  // namespace tovi::startup
