/*
 * Turns page commands into operations on shell windows and their web views: a theme applied to
 * every window of the app, a zoom clamped and set on one web view, and navigation chosen by an
 * action string. Only a failed zoom and an unknown action reach the caller as errors. A failed
 * reload or history step is printed as a diagnostic and still answered with success. A history
 * step is first queued as a native step on the main thread, and the page's own history script is
 * evaluated only when that queuing fails.
 */
#include "app/invoke/web_view_commands.h"

#include <algorithm>

#include "shell/app.h"
#include "shell/window.h"
#include "util/diagnostic.h"

namespace tovi::app {

namespace {

constexpr double kMinZoom = 0.3;
constexpr double kMaxZoom = 2.0;

}  // namespace

void update_theme_mode(shell::App& app, std::string_view mode) {
  const auto theme = mode == "dark" ? shell::Theme::Dark : shell::Theme::Light;
  for (const auto& window : app.windows()) {
    // Null entries are skipped, and each window's result is discarded so one failing window does
    // not stop the rest.
    if (window) (void)window->set_theme(theme);
  }
}

Status<> set_zoom(shell::Window& window, double percent) {
  // For example, 150 gives 1.5, 500 gives 5.0 and is lowered to 2.0, and 10 or any negative
  // percent is raised to 0.3.
  const double factor = std::clamp(percent / 100.0, kMinZoom, kMaxZoom);
  if (auto zoomed = window.webview().set_zoom(factor); !zoomed.ok()) {
    return unexpected("Failed to set zoom: " + zoomed.error());
  }
  return Ok{};
}

void step_webview_history(shell::Window& window, bool back) {
  auto queued = window.webview().run_on_main([back](shell::WebView& webview) {
    // What the engine answers is not looked at: there may simply be no page to step to.
    (void)(back ? webview.go_back() : webview.go_forward());
  });
  // The script fallback runs only when queuing fails, not when the engine's own go_back or
  // go_forward fails inside the callback.
  if (queued.ok()) return;
  auto evaluated = window.webview().eval(back ? "window.history.back()" : "window.history.forward()");
  if (!evaluated.ok()) util::print_diagnostic("Failed to step webview history: " + evaluated.error());
}

Status<> webview_navigate(shell::Window& window, std::string_view action) {
  if (action == "reload") {
    if (auto reloaded = window.webview().reload(); !reloaded.ok()) {
      util::print_diagnostic("Failed to reload webview: " + reloaded.error());
    }
    return Ok{};
  }
  if (action == "back" || action == "forward") {
    step_webview_history(window, action == "back");
    return Ok{};
  }
  // The comparisons are exact, so "Reload" or " back" end here.
  return unexpected("Unknown webview_navigate action '" + std::string(action) + "' (expected reload|back|forward)");
}

}  // namespace tovi::app
