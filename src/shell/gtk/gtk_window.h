// One GtkWindow holding one WebKitWebView, with its own user content manager (scripts and the
// bridge's message handler). Every public operation is carried to the main thread.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "shell/window.h"
#include "shell/web_process_recovery.h"
#include "shell/window_options.h"

namespace tovi::shell::gtk {

class GtkApp;

class GtkWebWindow : public Window, public WebView, public std::enable_shared_from_this<GtkWebWindow> {
 public:
  // Main thread only.
  static Result<std::shared_ptr<GtkWebWindow>> create(GtkApp& app, WindowOptions options);
  GtkWebWindow(GtkApp& app, WindowOptions options);
  ~GtkWebWindow() override;

  const std::string& label() const override { return label_; }
  WebView& webview() override { return *this; }

  Status<> show() override;
  Status<> hide() override;
  Status<> minimize() override;
  Status<> unminimize() override;
  Status<> maximize() override;
  Status<> unmaximize() override;
  Status<> set_focus() override;
  Status<> close() override;
  Result<bool> is_visible() const override;
  Result<bool> is_minimized() const override;
  Result<bool> is_maximized() const override;
  Result<bool> is_fullscreen() const override;
  Result<bool> is_decorated() const override;
  Result<Theme> theme() const override;
  Status<> set_title(const std::string& title) override;
  Status<> set_fullscreen(bool fullscreen) override;
  Status<> set_resizable(bool resizable) override;
  Status<> set_decorations(bool decorated) override;
  Status<> set_icon(const Image& icon) override;
  Status<> set_theme(std::optional<Theme> theme) override;
  Status<> set_badge_count(std::optional<std::int64_t> count) override;
  Status<> start_dragging() override;
  Result<LogicalSize> inner_size() const override;
  Status<> set_inner_size(LogicalSize size) override;
  Result<LogicalPosition> position() const override;
  Status<> set_position(LogicalPosition position) override;

  Result<std::string> url() const override;
  Status<> navigate(const std::string& url) override;
  Status<> eval(const std::string& script) override;
  Status<> reload() override;
  Status<> go_back() override;
  Status<> go_forward() override;
  Status<> set_zoom(double factor) override;
  Result<std::vector<Cookie>> cookies_for(const std::string& url) override;
  Status<> set_password_autosave(bool enabled) override;
  Status<> print() override;
  Status<> toggle_devtools() override;
  Status<> run_on_main(std::function<void(WebView&)> job) override;

  // Main thread.
  WebKitWebView* view() const { return view_; }
  GtkWindow* gtk_window() const { return window_; }
  const DownloadHook& download_hook() const { return options_.on_download; }
  const std::optional<LogicalSize>& min_inner_size() const { return options_.min_inner_size; }
  bool closed() const { return closed_; }
  const char* engine_uri() const { return view_ ? webkit_web_view_get_uri(view_) : nullptr; }
  // Whether messages through `manager` may come from this window's pages: its own content manager,
  // or for a pop-up its opener's, which the engine uses for the pop-up's pages.
  bool listens_on(WebKitUserContentManager* manager) const {
    return manager == own_manager_ || (manager && manager == opener_manager_);
  }

 private:
  Status<> build();
  void add_scripts(WebKitUserContentManager* manager);
  void connect_signals();
  // A link clicked with Ctrl or Shift asks for a new window, as in other engines; true when one
  // took it.
  bool open_in_new_window(WebKitNavigationAction* action);
  template <class F>
  auto on_main(F&& job) const;

  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_window_state_event(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_configure_event(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static void on_ready_to_show(WebKitWebView*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static void on_inspector_closed(WebKitWebInspector*, gpointer self);

  GtkApp& app_;
  std::string label_;
  WindowOptions options_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* own_manager_ = nullptr;     // owned by the view
  WebKitUserContentManager* opener_manager_ = nullptr;  // owned by the opener's view
  std::atomic<bool> closed_{false};
  bool minimized_ = false;
  bool maximized_ = false;
  bool fullscreen_ = false;
  bool devtools_open_ = false;
  bool password_autosave_ = false;
  std::optional<Theme> theme_;
  LogicalSize last_size_{};
  LogicalPosition last_position_{};
  WebProcessRecovery web_process_recovery_;
};

}  // namespace tovi::shell::gtk
