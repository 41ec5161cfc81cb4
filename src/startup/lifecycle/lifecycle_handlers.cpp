#include "startup/lifecycle/lifecycle_handlers.h"

#include "app/downloads/download_transfers.h"
#include "app/window/quit_window_state.h"
#include "app/window/window_operations.h"
#include "app/window/window_settings.h"
#include "startup/lifecycle/main_window_visibility.h"

namespace tovi::startup {

void handle_window_event(shell::App& app, const shell::WindowHandle& window, shell::WindowEvent& event,
                         const VisibilityHandledFlag& visibility_handled, bool remember_last_url, bool hide_on_close) {
  if (event.kind() != shell::WindowEventKind::CloseRequested) return;
  if (window->label() != app::kMainWindowLabel) return;
  if (remember_last_url) app::save_last_url(app);
  if (!hide_on_close) return;
  visibility_handled->store(true);
  app.executor().spawn([window] { hide_window_after_close(*window); });
  event.prevent_close();
}

void handle_run_event(shell::App& app, const shell::RunEvent& event, bool remember_last_url, bool fullscreen) {
  // Every way out (Quit, the last window closed, a termination signal) asks the application to end
  // first: the windows are saved while they are all still there.
  if (event.kind == shell::RunEventKind::ExitRequested) app::save_windows_on_quit(app, fullscreen);
  if (event.kind != shell::RunEventKind::Exit) return;
  if (remember_last_url) app::save_last_url(app);
  // Nothing may keep the process waiting for a server: downloads in flight end here.
  app::shutdown_downloads(app);
}

void handle_second_instance(shell::App& app, const VisibilityHandledFlag& visibility_handled, bool multi_window,
                            const std::string& activation_token) {
  const shell::WindowHandle main = multi_window ? nullptr : app.get_window(app::kMainWindowLabel);
  // The launcher shows the launch as busy until it is answered: by the main window coming forward,
  // else at once (a further window takes a while to build; none comes without a main window).
  if (!activation_token.empty()) app.answer_launch(activation_token, main);
  if (multi_window) {
    app::spawn_new_window(app);
    return;
  }
  if (!main) return;
  visibility_handled->store(true);
  (void)main->unminimize();
  (void)main->show();
  app::reapply_window_icon(app, *main);
  (void)main->set_focus();
}

}  // namespace tovi::startup
