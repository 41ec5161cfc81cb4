// One GtkWindow holding one WebKitWebView, with its own user content manager (scripts and the
// bridge's message handler). Every public operation is carried to the main thread.
//
// The class is spread over files by concern: gtk_window.cpp builds the window, and
// gtk_window_operations.cpp, web_view_operations.cpp, gtk_window_signals.cpp, user_close.cpp and
// script_message_bridge.cpp hold the window's operations, the web view's, the signal handlers, a
// user's close (asking the page) and the invoke bridge's native end.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "shell/gtk/glib_executor.h"
#include "shell/gtk/glib_ownership.h"
#include "shell/web_process_recovery.h"
#include "shell/window.h"
#include "shell/window_options.h"
#include "shell/window_placement.h"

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
  GtkWindow* gtk_window() const { return window_.get(); }
  const DownloadHook& download_hook() const { return options_.on_download; }
  const std::optional<LogicalSize>& min_inner_size() const { return options_.min_inner_size; }
  bool closed() const { return closed_; }
  const char* engine_uri() const { return view_ ? webkit_web_view_get_uri(view_) : nullptr; }
  // The normal geometry and flags: what is saved for the window. A window on screen is asked for
  // its size and place first, as the window manager's last move or resize may not have reached it
  // as an event yet.
  Result<WindowPlacement> placement();
  // Whether messages through `manager` may come from this window's pages: its own content manager,
  // or for a pop-up its opener's, which the engine uses for the pop-up's pages.
  bool listens_on(WebKitUserContentManager* manager) const {
    return manager == own_manager_ || (manager && manager == opener_manager_);
  }

 private:
  // The answer of an operation run by while_open: a Status for one that returns nothing, its own
  // Status or Result, or a Result of the value it returns.
  template <class R>
  struct OperationAnswer {
    using type = Result<R>;
  };
  template <class T, class E>
  struct OperationAnswer<Result<T, E>> {
    using type = Result<T, E>;
  };

  // The one rule of every public operation: carried to the main thread (waiting for it when
  // called from elsewhere) and run there while the window is open; the closed error otherwise.
  template <class F>
  auto while_open(F&& operation) const;
  // The same rule for work queued rather than waited for: the closed error at once, and the job
  // dropped when the window closes before its turn.
  Status<> queue_while_open(std::function<void(GtkWebWindow&)> job);
  static std::string closed_error() { return "the window is closed"; }
  // GTK forgets where a hidden window was: it reads 0,0, a window shown again without a position is
  // placed anew by the window manager, and one maximized comes back un-maximized. The placement
  // takes in what is seen on screen (gtk_window_signals.cpp); showing returns the window to it
  // (gtk_window_operations.cpp).
  void see_geometry();
  void return_to_place();
  static int whole_pixels(double logical) { return static_cast<int>(std::lround(logical)); }

  // The steps of building, in their order (gtk_window.cpp).
  Status<> build();
  WebKitWebView* opener_view() const;
  WebKitUserContentManager* new_content_manager();
  void add_scripts(WebKitUserContentManager* manager);
  void create_view(WebKitWebView* opener);
  void apply_view_settings();
  void create_window();
  void apply_geometry();
  void apply_window_state();
  void apply_theme_and_icon();
  void place_view();
  void load_first_page();
  void present();

  // Signal handlers (gtk_window_signals.cpp), each named after its signal.
  void connect_signals();
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_window_state_event(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_configure_event(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean on_map_event(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_in_event(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out_event(GtkWidget*, GdkEvent*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static void on_ready_to_show(WebKitWebView*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  // The answers to an engine process that ended: the page loaded again, or an error page.
  void answer_web_process_end(WebKitWebProcessTerminationReason reason);
  void load_again_after_network_end(const std::string& uri, const std::string& failure);
  // Runs `answer` after a moment, unless the exit is asked for first (or already was): an engine
  // process that ends with the session is no crash. A closing terminal hangs up the whole process
  // group, the engine's processes included, and the program's own hang-up may come a moment after.
  void answer_engine_end_soon(std::function<void(GtkWebWindow&)> answer);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_inspector_closed(WebKitWebInspector*, gpointer self);
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
  // A link clicked with Ctrl or Shift asks for a new window, as in other engines; true when one
  // took it.
  bool open_in_new_window(WebKitNavigationAction* action);

  // A user's close (user_close.cpp): the application hears of it first, then the page is asked
  // (its beforeunload), and the window closes when the user leaves, or when the page had nothing to
  // ask. One close at a time; each has its number, so that late answers to an earlier one are
  // told apart.
  enum class UserClose {
    none,         // no user's close going on: a "close" of the view is the page's own
    asking_page,  // the engine was asked to try the close; the page has not answered yet
    asking_user,  // the page asked its question; the user has not answered
    stayed,       // the user stayed; the page's answer to the close ends it
  };
  void user_close_requested();
  void ask_page_to_close();
  void page_answered(unsigned close_number);
  void page_did_not_answer();
  void ask_user_to_leave(WebKitScriptDialog* dialog);
  void user_answered(bool leave);
  void await_page_answer();
  void end_user_close();
  void destroy_window() { gtk_widget_destroy(GTK_WIDGET(window_.get())); }
  static void on_page_answer(GObject* view, GAsyncResult* result, gpointer close);
  static void on_leave_question_response(GtkDialog*, gint response, gpointer self);

  // The invoke bridge's native end (script_message_bridge.cpp).
  static gboolean on_script_message_with_reply_received(WebKitUserContentManager* manager, JSCValue* message,
                                                        WebKitScriptMessageReply* reply, gpointer self);

  GtkApp& app_;
  GlibExecutor& executor_;
  std::string label_;
  WindowOptions options_;
  GObjectPtr<GtkWindow> window_;
  WebKitWebView* view_ = nullptr;                       // owned by window_, which holds it
  WebKitUserContentManager* own_manager_ = nullptr;     // owned by the view
  WebKitUserContentManager* opener_manager_ = nullptr;  // owned by the opener's view
  // Declared after window_, so they end first. The engine may keep the view, its inspector and
  // its content manager past this window: those connections end when the window is destroyed.
  std::vector<ScopedSignal> window_signals_;
  std::vector<ScopedSignal> engine_signals_;
  std::atomic<bool> closed_{false};
  bool minimized_ = false;
  UserClose user_close_ = UserClose::none;
  unsigned user_close_number_ = 0;
  ScopedTimeout page_answer_deadline_;  // the wait for the page's answer to the current close
  // While the user is asked: the engine's question, answered through it, and the dialog showing it.
  GOwned<WebKitScriptDialog, webkit_script_dialog_unref> leave_question_;
  GObjectPtr<GtkWidget> leave_dialog_;
  ScopedSignal leave_dialog_response_;
  bool devtools_open_ = false;
  bool password_autosave_ = false;
  std::optional<Theme> theme_;
  // What configure events last reported, so that a move and a resize are each reported once.
  LogicalSize last_size_{};
  LogicalPosition last_position_{};
  WindowPlacement placement_;  // positions as gtk_window_get_position gives them (the frame's)
  WebProcessRecovery web_process_recovery_;
  // The same steps for loads that failed because the engine's network process went away.
  WebProcessRecovery network_process_recovery_;
  // The answer to an engine process's end, while it waits; a new load started meanwhile drops it.
  ScopedTimeout engine_end_answer_;
  // The engine forgets the page's address when its web process ends; the page is still the one the
  // user was on until another load begins.
  std::string address_at_end_;
};

template <class F>
auto GtkWebWindow::while_open(F&& operation) const {
  using Returned = std::invoke_result_t<F&>;
  using Answer = std::conditional_t<std::is_void_v<Returned>, Status<>, typename OperationAnswer<Returned>::type>;
  return executor_.call_on_main([&]() -> Answer {
    if (closed_) return unexpected(closed_error());
    if constexpr (std::is_void_v<Returned>) {
      operation();
      return Ok{};
    } else {
      return operation();
    }
  });
}

}  // namespace tovi::shell::gtk
