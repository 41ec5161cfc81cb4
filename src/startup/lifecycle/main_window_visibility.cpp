/*
 * Decides when the main window first appears without a user action. A shared atomic flag, claimed
 * by a single exchange, lets only the first decider act. show_main_window_later schedules
 * show_main_window_once after kDelayedFirstShow, and handle_page_load calls it on a finished load.
 * Whichever of the two comes first reveals the window on the executor. The other finds the flag
 * already set and does nothing.
 */
#include "startup/lifecycle/main_window_visibility.h"

#include "app/window/main_page_load.h"
#include "app/window/window_operations.h"
#include "app/window/window_settings.h"
#include "url/url.h"

namespace tovi::startup {

bool claim_automatic_show(std::atomic<bool>& visibility_handled) {
  // One exchange, so of two concurrent attempts exactly one finds the flag still false.
  return !visibility_handled.exchange(true);
}

void show_main_window_once(shell::App& app, shell::WindowHandle window, const VisibilityHandledFlag& visibility_handled) {
  if (!claim_automatic_show(*visibility_handled)) return;
  // The handle is moved into the task, but app is captured by reference, so the App must still
  // exist when the task runs.
  app.executor().spawn([&app, window = std::move(window)] { reveal_window(app, *window); });
}

void show_main_window_later(shell::App& app, shell::WindowHandle window, VisibilityHandledFlag visibility_handled) {
  app.executor().spawn_after(kDelayedFirstShow,
                             [&app, window = std::move(window), visibility_handled = std::move(visibility_handled)] {
                               // This re-checks the same flag when the timer fires, so a page load
                               // that already claimed it makes the timer a no-op.
                               show_main_window_once(app, window, visibility_handled);
                             });
}

void reveal_window(shell::App& app, shell::Window& window) {
  (void)window.show();
  app::reapply_window_icon(app, window);
}

void hide_window_after_close(shell::Window& window) {
  (void)window.minimize();
  (void)window.hide();
}

void handle_page_load(shell::App& app, const shell::WindowHandle& window, const shell::PageLoadEvent& event,
                      const VisibilityHandledFlag& visibility_handled, bool start_hidden) {
  // This runs for every load phase and every window label, before the finished-phase filter below.
  app::note_main_page_load(app, window, event);
  if (event.phase != shell::PageLoadPhase::Finished) return;
  // Blank and other internal pages never show a window.
  if (const auto address = url::Url::parse(event.url); address && address->scheme() == "about") return;

  const std::string& label = window->label();
  if (label == app::kMainWindowLabel) {
    // start_hidden only stops the automatic show; the flag stays unclaimed, so the tray or
    // shortcut can still decide later.
    if (start_hidden) return;
    if (auto main = app.get_window(app::kMainWindowLabel)) show_main_window_once(app, std::move(main), visibility_handled);
  } else if (label.starts_with("tovi-")) {
    if (auto further = app.get_window(label)) app::show_window_if_hidden(app, *further);
  }
}

}  // namespace tovi::startup
