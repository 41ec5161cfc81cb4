// The running application on GTK 3 and WebKitGTK: owns the windows, the web contexts, the
// plugins, the context's tables and assets, and the main loop.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/app_builder.h"
#include "shell/context/app_context.h"
#include "shell/gtk/automation.h"
#include "shell/gtk/glib_executor.h"
#include "shell/gtk/termination_signals.h"
#include "shell/gtk/tray_factory.h"
#include "shell/gtk/web_contexts.h"
#include "shell/invoke_router.h"
#include "url/url.h"

namespace tovi::shell::gtk {

class GtkWebWindow;

class GtkApp : public App {
 public:
  GtkApp(AppBuilder builder, AppContext context);
  ~GtkApp() override;

  Result<WindowHandle> build_window(WindowOptions options) override;
  WindowHandle get_window(std::string_view label) const override;
  std::vector<WindowHandle> windows() const override;
  std::optional<Image> default_window_icon() const override;
  Status<> add_capability(const permissions::Capability& capability) override;
  Status<> add_plugin(std::shared_ptr<Plugin> plugin) override;
  std::shared_ptr<Plugin> plugin(std::string_view name) const override;
  Result<TrayHandle> create_tray(TrayOptions options) override;
  TrayHandle remove_tray(std::string_view id) override;
  TrayHandle tray(std::string_view id) const override;
  Status<> open_uri(const std::string& uri) override;
  void answer_launch(const std::string& token, const WindowHandle& window) override;
  void exit(int code) override;
  // Whether the exit has been asked for (by any way out); from then on the application is ending.
  bool exit_asked() const { return exiting_; }
  Executor& executor() override { return executor_; }
  GlibExecutor& glib_executor() { return executor_; }
  const std::string& identifier() const override { return context_.settings.identifier; }
  Result<std::filesystem::path> data_home() const override;
  Result<std::filesystem::path> app_data_dir() const override;
  Result<std::filesystem::path> download_dir() const override;
  Result<std::filesystem::path> home_dir() const override;
  std::optional<double> primary_monitor_scale() const override;
  int run(RunEventHandler on_run_event) override;

  // Runs the plugins' build step and creates the context's tray entry; an error fails the build.
  Status<> finish_build();
  void set_tray_factory(TrayFactory factory) { tray_factory_ = std::move(factory); }

  // For the windows (main thread).
  const AppContext& context() const { return context_; }
  WebContexts& web_contexts() { return web_contexts_; }
  Automation& automation() { return automation_; }
  std::vector<std::string> page_scripts() const;
  std::shared_ptr<GtkWebWindow> window_for_view(WebKitWebView* view) const;
  void on_page_load(const std::shared_ptr<GtkWebWindow>& window, const PageLoadEvent& event);
  // Returns true when the close was prevented.
  bool on_close_requested(const std::shared_ptr<GtkWebWindow>& window);
  void on_window_event(const std::shared_ptr<GtkWebWindow>& window, WindowEventKind kind);
  void on_window_destroyed(const std::shared_ptr<GtkWebWindow>& window);
  void on_invoke(InvokeCall call, const CallSource& source);
  // The open window using `manager` whose page is at `uri`; nullptr when none or several are.
  std::shared_ptr<GtkWebWindow> caller_of(WebKitUserContentManager* manager, std::string_view uri) const;
  // The asset of the local origin at `path`; nullopt when there is none.
  Result<std::optional<std::string>> read_asset(std::string_view path) const;

 private:
  // Whether the page `source` names may call `command`: the context's permission tables decide.
  Status<std::string> authorize(std::string_view command, const CallSource& source);
  void emit_run_event(const RunEvent& event);
  // The way out after the loop (once): the Exit event, then the windows closed.
  void finish_run();
  [[noreturn]] void end_from_inner_loop();
  void dispatch_window_event(const std::shared_ptr<GtkWebWindow>& window, WindowEvent& event);
  std::vector<std::shared_ptr<Plugin>> plugins_snapshot() const;
  void run_setup();

  GlibExecutor executor_;
  AppBuilder builder_;
  AppContext context_;
  Automation automation_;
  WebContexts web_contexts_;
  std::optional<std::pair<std::string, url::Url>> last_page_;  // the last caller's address, parsed
  InvokeRouter router_;

  mutable std::mutex mutex_;  // guards windows_, plugins_ and trays_ for callers on other threads
  std::vector<std::shared_ptr<GtkWebWindow>> windows_;
  std::vector<std::shared_ptr<Plugin>> plugins_;
  std::vector<TrayHandle> trays_;
  std::size_t tray_counter_ = 0;
  TrayFactory tray_factory_;

  RunEventHandler run_handler_;
  std::atomic<bool> exiting_{false};
  int exit_code_ = 0;
  bool loop_running_ = false;
  bool finished_ = false;
  bool start_up_memory_released_ = false;
  // Watched while the loop runs and the way out saves; gone once that is done.
  std::optional<TerminationSignals> termination_signals_;
};

}  // namespace tovi::shell::gtk
