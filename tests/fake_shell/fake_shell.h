// An in-memory shell for unit tests of the logic above the shell interface. It records what the
// logic asks of the shell and lets a test drive what the shell would report (page loads, close
// requests, tray clicks, invoke calls). Tasks run only when the test says so, in a fixed order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/app_builder.h"
#include "shell/invoke_router.h"
#include "shell/window_state.h"

namespace tovi::shell::fake {

// Runs nothing by itself: run_ready() runs what is due, advance() moves the virtual clock.
// Tasks may be queued from any thread (a real I/O thread, say); they run on the test's thread.
class FakeExecutor : public Executor {
 public:
  void spawn(Task task) override;
  void spawn_after(std::chrono::milliseconds delay, Task task) override;
  void spawn_blocking(Task task) override;
  // Like every task here, on the test's thread when run_ready or run_until runs it; one that has not
  // run goes with the executor.
  void spawn_thread(Task task) override;
  void post_to_main(Task task) override;
  bool on_main_thread() const override { return true; }

  // Runs queued tasks (and tasks they queue) until none is ready. Returns how many ran.
  std::size_t run_ready();
  // Runs tasks as they are queued until `done` holds (looked at after each task and every few
  // milliseconds) or `timeout` has passed; whether it held.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Moves the clock by `by`, running timers as they fall due (in due order) and ready tasks.
  void advance(std::chrono::milliseconds by);
  std::chrono::milliseconds now() const { return now_; }
  std::size_t pending_timers() const { return timers_.size(); }

 private:
  std::optional<Task> take_ready();

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Task> ready_;
  std::multimap<std::chrono::milliseconds, Task> timers_;
  std::chrono::milliseconds now_{0};
};

class FakeApp;

// One window with its web view; records calls in `log` ("show", "set_zoom 1.25", ...).
class FakeWindow : public Window, public WebView {
 public:
  FakeWindow(FakeApp& app, WindowOptions options);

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

  // What the window was built with (hooks included).
  const WindowOptions& options() const { return options_; }

  // State a test may read or set.
  std::vector<std::string> log;
  std::vector<std::string> evaluated;  // scripts given to eval, in order
  std::string current_url;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
  bool resizable = true;
  bool decorated = true;
  bool focused = false;
  bool closed = false;  // every operation fails once closed
  std::string title;
  std::optional<Theme> theme_set;
  Theme system_theme = Theme::Light;
  double zoom = 1.0;
  std::optional<std::int64_t> badge;
  std::optional<Image> icon;
  std::optional<bool> password_autosave;
  std::vector<Cookie> cookies;
  LogicalSize size{800, 600};
  LogicalPosition pos{0, 0};
  // When set, every operation fails with this text (a window that errors out).
  std::optional<std::string> fail_with;
  // When set, run_on_main fails with this text.
  std::optional<std::string> run_on_main_error;

 private:
  Status<> check() const;
  Status<> record(std::string entry);

  FakeApp& app_;
  std::string label_;
  WindowOptions options_;
};

// Answer the fake bridge gave a call.
struct InvokeAnswer {
  bool answered = false;
  bool ok = false;
  std::string payload;  // JSON text when ok, else the rejection text
};

class FakeApp : public App {
 public:
  explicit FakeApp(AppBuilder builder);

  Result<WindowHandle> build_window(WindowOptions options) override;
  WindowHandle get_window(std::string_view label) const override;
  std::vector<WindowHandle> windows() const override;
  std::optional<Image> default_window_icon() const override { return default_icon; }
  Status<> add_capability(const permissions::Capability& capability) override;
  Status<> add_plugin(std::shared_ptr<Plugin> plugin) override;
  std::shared_ptr<Plugin> plugin(std::string_view name) const override;
  Result<TrayHandle> create_tray(TrayOptions options) override;
  TrayHandle remove_tray(std::string_view id) override;
  TrayHandle tray(std::string_view id) const override;
  Status<> open_uri(const std::string& uri) override;
  void answer_launch(const std::string& token, const WindowHandle& window) override;
  void exit(int code) override;
  Executor& executor() override { return executor_; }
  const std::string& identifier() const override { return identifier_value; }
  Result<std::filesystem::path> data_home() const override;
  Result<std::filesystem::path> app_data_dir() const override;
  Result<std::filesystem::path> download_dir() const override;
  Result<std::filesystem::path> home_dir() const override;
  std::optional<double> primary_monitor_scale() const override { return monitor_scale; }
  // Runs the setup hook and, when it succeeds, the Ready event; returns the setup error's exit
  // code (1) or the exit code once exit() was called, else 0. Events can be driven afterwards.
  int run(RunEventHandler on_run_event) override;

  FakeExecutor& fake_executor() { return executor_; }
  std::shared_ptr<FakeWindow> fake_window(std::string_view label) const;

  // Driving events, as the real shell would report them.
  void page_load(std::string_view label, const std::string& url, PageLoadPhase phase = PageLoadPhase::Finished);
  // Returns true when the window was closed (no handler prevented it).
  bool request_close(std::string_view label);
  void tray_menu_event(std::string_view tray_id, const std::string& item_id);
  void tray_icon_event(std::string_view tray_id, const TrayIconEvent& event);
  // A page call from the main frame of `label`'s window, whose page is at the window's current_url
  // (or `page_url` when given). Tasks the call spawns are not run.
  InvokeAnswer invoke(std::string_view label, const std::string& command, const std::string& args = "{}",
                      std::optional<std::string> page_url = std::nullopt, bool main_frame = true);
  // Where answers of calls end up, including those answered later by tasks.
  std::vector<std::shared_ptr<InvokeAnswer>> answers;

  // Settings a test may change.
  std::string identifier_value = "com.example.tovi";
  std::optional<std::filesystem::path> data_home_value = std::filesystem::path("/fake/data");
  std::optional<std::filesystem::path> download_dir_value = std::filesystem::path("/fake/Downloads");
  std::optional<std::filesystem::path> home_value = std::filesystem::path("/fake/home");
  std::optional<double> monitor_scale = 1.0;
  std::optional<Image> default_icon;
  // When set, build_window fails with this text.
  std::optional<std::string> build_window_error;
  // When set, create_tray fails with this text.
  std::optional<std::string> create_tray_error;
  // Decides the bridge's permission check; by default every main-frame call is allowed.
  Authorize authorize;
  // Called by add_capability; by default it accepts.
  std::function<Status<>(const permissions::Capability&)> on_add_capability;
  std::size_t capabilities_added = 0;
  std::vector<std::string> opened_uris;
  // Each answered launch: its token and the window that answers it ("" for none).
  std::vector<std::pair<std::string, std::string>> answered_launches;
  std::optional<int> exit_code;
  std::vector<RunEventKind> run_events;
  std::vector<std::string> plugin_order() const;

  // A tray icon as the fake keeps it.
  struct FakeTray : Tray {
    TrayOptions options;
    std::string tray_id;
    const std::string& id() const override { return tray_id; }
    Status<> set_icon(const Image& icon) override {
      options.icon = icon;
      return Ok{};
    }
    Status<> set_menu(std::optional<Menu> menu) override {
      options.menu = std::move(menu);
      return Ok{};
    }
    Status<> set_tooltip(std::optional<std::string> tooltip) override {
      options.tooltip = std::move(tooltip);
      return Ok{};
    }
  };
  std::shared_ptr<FakeTray> fake_tray(std::string_view id) const;

 private:
  friend class FakeWindow;
  void window_closed(const std::string& label);
  void emit_window_event(const WindowHandle& window, WindowEvent& event);

  AppBuilder builder_;
  FakeExecutor executor_;
  std::vector<std::shared_ptr<FakeWindow>> windows_;  // in creation order
  std::vector<std::shared_ptr<Plugin>> plugins_;
  std::vector<std::shared_ptr<FakeTray>> trays_;
  std::size_t tray_counter_ = 0;
  RunEventHandler run_handler_;
};

// A window-state plugin that records the property sets it is asked to save with.
class RecordingWindowState : public WindowStatePlugin {
 public:
  Status<> save_window_state(App&, std::uint32_t flags) override {
    saved.push_back(flags);
    if (fail) return unexpected(std::string("disk full"));
    return Ok{};
  }
  std::vector<std::uint32_t> saved;
  bool fail = false;
};

// Builds FakeApps as the real backend does: identifier and default window icon from the context,
// the context's tray entry created, the plugins' build step run. The icons stay in the caller's
// context data (borrowed), as with the real backend.
class FakeBackend : public Backend {
 public:
  Result<std::shared_ptr<App>> build(AppBuilder builder, AppContext&& context) override;
  std::shared_ptr<FakeApp> last_app;
  std::optional<std::string> build_error;
};

}  // namespace tovi::shell::fake
