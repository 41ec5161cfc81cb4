// WebDriver automation of the application's own web views, for the real-engine test layer.
// Compiled in only when the build option TOVI_AUTOMATION is on, and even then active only when the
// process is started with TOVI_AUTOMATION=1: a release build never accepts an automation session.
// When active, the application uses one web context, allowed to be automated before any view
// exists, and every view is built controlled by automation (a construct-only property).
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <vector>

#include "shell/gtk/glib_ownership.h"
#include "shell/window_options.h"

namespace tovi::shell::gtk {

class GtkApp;

class Automation {
 public:
  explicit Automation(GtkApp& app);
  Automation(const Automation&) = delete;
  Automation& operator=(const Automation&) = delete;

  bool active() const { return active_; }
  // Lets the one web context of automation mode be driven; call before any view exists.
  void allow(WebKitWebContext* context);
  // The first window the application builds is the model of the further windows a session asks
  // for, and its view is the first one handed to a session.
  void remember(const WindowOptions& options);

 private:
  static void on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self);

  GtkApp& app_;
  bool active_ = false;
  std::optional<WindowOptions> model_;
  bool main_view_handed_ = false;
  int further_windows_ = 0;
  std::vector<ScopedSignal> signals_;  // on the automated context and its sessions
};

}  // namespace tovi::shell::gtk
