/*
 * Lets WebDriver sessions drive the application's web views when automation is compiled in and the
 * process asked for it. allow() enables automation on the web context and listens for sessions,
 * and remember() keeps the first non-popup window's options. Each session's create-web-view
 * requests are answered first with that window's view, then with new windows built from those
 * options.
 */
#include "shell/gtk/automation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "util/diagnostic.h"

namespace tovi::shell::gtk {
namespace {

using ApplicationInfoPtr = GOwned<WebKitApplicationInfo, webkit_application_info_unref>;

bool requested_at_run_time() {
#ifdef TOVI_AUTOMATION_BUILD
  // Only the exact value "1" turns automation on; any other value, or an unset variable, leaves it
  // off.
  const char* flag = std::getenv("TOVI_AUTOMATION");
  return flag && std::strcmp(flag, "1") == 0;
#else
  return false;
#endif
}

}  // namespace

Automation::Automation(GtkApp& app) : app_(app), active_(requested_at_run_time()) {
  if (active_) util::print_diagnostic("automation mode: WebDriver sessions are accepted");
}

void Automation::allow(WebKitWebContext* context) {
  if (!active_) return;
  webkit_web_context_set_automation_allowed(context, TRUE);
  signals_.emplace_back(context, "automation-started", G_CALLBACK(on_started), this);
}

void Automation::remember(const WindowOptions& options) {
  // Only the first non-popup window is kept; later calls change nothing.
  if (active_ && !model_ && !options.popup) model_ = options;
}

void Automation::on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto& automation = *static_cast<Automation*>(self);
  const auto& settings = automation.app_.context().settings;
  const ApplicationInfoPtr info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), settings.main_binary_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  // Parts that are missing or do not parse stay 0, so a version "2.1" is reported as 2.1.0.
  std::sscanf(settings.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info.get(), major, minor, micro);
  webkit_automation_session_set_application_info(session, info.get());
  // Both details ("window" and "tab") get a window of their own.
  automation.signals_.emplace_back(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
}

// The first request gets the main window's view; later ones a further window built from the
// first window's description, through the same path (scripts, worlds, bridge) as any window.
WebKitWebView* Automation::on_create_web_view(WebKitAutomationSession*, gpointer self) {
  auto& automation = *static_cast<Automation*>(self);
  if (!automation.model_) return nullptr;
  if (!automation.main_view_handed_) {
    // Set before the lookup, so the main view is offered at most once, even when that window is
    // gone.
    automation.main_view_handed_ = true;
    if (auto main = std::dynamic_pointer_cast<GtkWebWindow>(automation.app_.get_window(automation.model_->label));
        main && !main->closed()) {
      (void)main->show();
      return main->view();
    }
  }
  WindowOptions options = *automation.model_;
  // A label "main" gives "main-automation-1", then "main-automation-2"; the counter keeps each new
  // label distinct.
  options.label += "-automation-" + std::to_string(++automation.further_windows_);
  options.visible = true;
  auto built = automation.app_.build_window(std::move(options));
  if (!built.ok()) {
    util::print_diagnostic("automation: cannot build a window: " + built.error());
    return nullptr;
  }
  // A built window that is not a GtkWebWindow has no view to give, and the session then gets null.
  auto window = std::dynamic_pointer_cast<GtkWebWindow>(*built);
  return window ? window->view() : nullptr;
}

}  // namespace tovi::shell::gtk
