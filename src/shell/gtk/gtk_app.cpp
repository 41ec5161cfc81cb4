/*
 * Runs the application on GTK. It keeps the windows, plugins and tray icons under one mutex,
 * routes page calls through a router that checks permissions and finds plugins, and runs the GTK
 * main loop. Work that touches GTK or the permissions goes through the executor's call_on_main, so
 * it may be called from any thread. The way out has a fixed order: exit marks the application as
 * exiting and quits the loop, then finish_run sends the Exit event and closes the windows left,
 * and the destructor waits for the tasks still running.
 */
#include "shell/gtk/gtk_app.h"

#include <cstdio>
#include <cstdlib>

#include "shell/core_plugins.h"
#include "shell/gtk/glib_ownership.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/start_up_memory.h"
#include "shell/gtk/termination_signals.h"
#include "url/url.h"

namespace tovi::shell::gtk {
namespace {

// A tray icon the application keeps without showing it (no tray factory installed).
class KeptTray : public Tray {
 public:
  // Nothing is drawn: each setter only overwrites the kept options and always succeeds.
  explicit KeptTray(TrayOptions options) : options_(std::move(options)) {}
  const std::string& id() const override { return options_.id; }
  Status<> set_icon(const Image& icon) override {
    options_.icon = icon;
    return Ok{};
  }
  Status<> set_menu(std::optional<Menu> menu) override {
    options_.menu = std::move(menu);
    return Ok{};
  }
  Status<> set_tooltip(std::optional<std::string> tooltip) override {
    options_.tooltip = std::move(tooltip);
    return Ok{};
  }

 private:
  TrayOptions options_;
};

}  // namespace

// The router asks this application both to authorize a command and to look up a plugin by name, so
// both must work from the moment the router exists. Core plugins come first in plugins_, then the
// builder's in the order they were given.
GtkApp::GtkApp(AppBuilder builder, AppContext context)
    : builder_(std::move(builder)),
      context_(std::move(context)),
      automation_(*this),
      web_contexts_(*this),
      router_([this](std::string_view command, const CallSource& source) { return authorize(command, source); },
              [this](std::string_view name) { return plugin(name); }, builder_.command_handler()) {
  plugins_ = make_core_plugins();
  for (const auto& added : builder_.plugins()) plugins_.push_back(added);
}

// Calls come in runs from one page: its address is parsed once (main thread only).
Status<std::string> GtkApp::authorize(std::string_view command, const CallSource& source) {
  // Only the last page is cached. A run of calls from one address parses it once, and a call from
  // another address parses again and replaces the cache. An address that fails to parse is refused
  // and leaves the cache as it was.
  if (!last_page_ || last_page_->first != source.page_url) {
    auto parsed = url::Url::parse(source.page_url);
    if (!parsed) return unexpected(not_allowed_error(command));
    last_page_.emplace(source.page_url, std::move(*parsed));
  }
  return context_.permissions.authorize(command,
                                        permissions::Caller{source.label, last_page_->second, source.main_frame});
}

// Tasks use the application's members: let them end while those still exist.
GtkApp::~GtkApp() { executor_.finish_tasks(); }

Status<> GtkApp::finish_build() {
  // The loop runs over a copy: on_build may call add_plugin, which appends to plugins_ and would
  // invalidate the loop's iterators. The first plugin whose on_build fails ends the build with its
  // status, and later plugins are not built.
  for (const auto& each : std::vector(plugins_)) {
    if (auto status = each->on_build(*this); !status.ok()) return status;
  }
  if (context_.settings.tray) {
    const TrayEntry& entry = *context_.settings.tray;
    TrayOptions options;
    // An empty id in the settings becomes "main". An icon is passed only when it is valid, so an
    // invalid one leaves the tray with no icon.
    options.id = entry.id.empty() ? "main" : entry.id;
    if (context_.tray_icon.valid()) options.icon = context_.tray_icon;
    options.title = entry.title;
    options.tooltip = entry.tooltip;
    options.menu_on_left_click = entry.menu_on_left_click;
    if (auto created = create_tray(std::move(options)); !created.ok()) return unexpected(created.error());
  }
  return Ok{};
}

std::vector<std::string> GtkApp::page_scripts() const {
  // The context's page scripts come first, then each plugin's, in plugin order.
  std::vector<std::string> scripts(context_.plugin_page_scripts.begin(), context_.plugin_page_scripts.end());
  std::lock_guard lock(mutex_);
  for (const auto& each : plugins_) {
    for (auto& script : each->page_scripts()) scripts.push_back(std::move(script));
  }
  return scripts;
}

Result<WindowHandle> GtkApp::build_window(WindowOptions options) {
  return executor_.call_on_main([&]() -> Result<WindowHandle> {
    // Once the last windows were closed for the exit, a window built by a task still ending (a
    // further window) would never be closed.
    if (finished_) return unexpected(std::string("the application is ending"));
    // Labels are unique. The check and the push below both run on the main thread, so two builds
    // cannot both pass the check.
    if (get_window(options.label)) return unexpected("a window with the label `" + options.label + "` already exists");
    automation_.remember(options);
    auto created = GtkWebWindow::create(*this, std::move(options));
    if (!created.ok()) return unexpected(created.error());
    // The plugins are copied under the lock and told outside it, because on_window_created may
    // call back into this application and take the lock again.
    std::vector<std::shared_ptr<Plugin>> to_tell;
    {
      std::lock_guard lock(mutex_);
      windows_.push_back(*created);
      to_tell = plugins_;
    }
    WindowHandle handle = *created;
    for (auto& each : to_tell) each->on_window_created(*this, handle);
    return handle;
  });
}

// Returns the first window with this label, or nullptr when there is none.
WindowHandle GtkApp::get_window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  for (const auto& window : windows_) {
    if (window->label() == label) return window;
  }
  return nullptr;
}

std::vector<WindowHandle> GtkApp::windows() const {
  std::lock_guard lock(mutex_);
  return {windows_.begin(), windows_.end()};
}

std::shared_ptr<GtkWebWindow> GtkApp::window_for_view(WebKitWebView* view) const {
  std::lock_guard lock(mutex_);
  for (const auto& window : windows_) {
    if (window->view() == view) return window;
  }
  return nullptr;
}

std::optional<Image> GtkApp::default_window_icon() const {
  if (!context_.default_window_icon.valid()) return std::nullopt;
  return context_.default_window_icon;
}

// Runs on the main thread, where the other permission calls made by authorize also run.
Status<> GtkApp::add_capability(const permissions::Capability& capability) {
  return executor_.call_on_main([&]() -> Status<> {
    auto added = context_.permissions.add_capability(capability);
    if (!added.ok()) return unexpected(added.error());
    return Ok{};
  });
}

// A plugin with a name already in use is refused. Otherwise it is added before its on_build runs
// outside the lock, so the plugin is found by name while it builds.
Status<> GtkApp::add_plugin(std::shared_ptr<Plugin> added) {
  {
    std::lock_guard lock(mutex_);
    for (const auto& each : plugins_) {
      if (each->name() == added->name()) return unexpected("plugin " + std::string(added->name()) + " is already added");
    }
    plugins_.push_back(added);
  }
  return added->on_build(*this);
}

// Plugins are told outside the lock: they may call back into the application.
std::vector<std::shared_ptr<Plugin>> GtkApp::plugins_snapshot() const {
  std::lock_guard lock(mutex_);
  return plugins_;
}

std::shared_ptr<Plugin> GtkApp::plugin(std::string_view name) const {
  std::lock_guard lock(mutex_);
  for (const auto& each : plugins_) {
    if (each->name() == name) return each;
  }
  return nullptr;
}

Result<TrayHandle> GtkApp::create_tray(TrayOptions options) {
  return executor_.call_on_main([&]() -> Result<TrayHandle> {
    // An empty id gets the next number: the first such tray is "tray-1", the next "tray-2". A
    // number is used up even when the creation then fails.
    if (options.id.empty()) options.id = "tray-" + std::to_string(++tray_counter_);
    if (tray(options.id)) return unexpected("a tray icon with the id `" + options.id + "` already exists");
    TrayHandle created;
    if (tray_factory_) {
      auto made = tray_factory_(*this, std::move(options));
      if (!made.ok()) return unexpected(made.error());
      created = *made;
    } else {
      // Without a factory, the options are kept in a KeptTray and nothing is shown.
      created = std::make_shared<KeptTray>(std::move(options));
    }
    std::lock_guard lock(mutex_);
    trays_.push_back(created);
    return created;
  });
}

// Hands the removed tray back to the caller, or nullptr when no tray has this id.
TrayHandle GtkApp::remove_tray(std::string_view id) {
  std::lock_guard lock(mutex_);
  for (auto it = trays_.begin(); it != trays_.end(); ++it) {
    if ((*it)->id() == id) {
      TrayHandle removed = *it;
      trays_.erase(it);
      return removed;
    }
  }
  return nullptr;
}

TrayHandle GtkApp::tray(std::string_view id) const {
  std::lock_guard lock(mutex_);
  for (const auto& each : trays_) {
    if (each->id() == id) return each;
  }
  return nullptr;
}

Status<> GtkApp::open_uri(const std::string& uri) {
  GErrorOut error;
  // When the launch fails without setting an error, a fixed message stands in for the error's.
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, error.out())) {
    return unexpected(message_or(error, "no handler for the address"));
  }
  return Ok{};
}

Result<std::filesystem::path> GtkApp::data_home() const {
  const char* folder = g_get_user_data_dir();  // $XDG_DATA_HOME, else ~/.local/share
  if (!folder || !*folder) return unexpected(std::string("no user data folder"));
  return std::filesystem::path(folder);
}

Result<std::filesystem::path> GtkApp::app_data_dir() const {
  auto home = data_home();
  if (!home.ok()) return home;
  return *home / identifier();
}

// Falls back to the Downloads folder in the home folder when the user has no download folder set.
Result<std::filesystem::path> GtkApp::download_dir() const {
  if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); folder && *folder) {
    return std::filesystem::path(folder);
  }
  auto home = home_dir();
  if (!home.ok()) return home;
  return *home / "Downloads";
}

Result<std::filesystem::path> GtkApp::home_dir() const {
  const char* folder = g_get_home_dir();
  if (!folder || !*folder) return unexpected(std::string("no home folder"));
  return std::filesystem::path(folder);
}

std::optional<double> GtkApp::primary_monitor_scale() const {
  // call_on_main is not const, hence the cast. GDK is used only on the main thread.
  return const_cast<GlibExecutor&>(executor_).call_on_main([]() -> std::optional<double> {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // Without a primary monitor, the monitor at point (0, 0) is used. Its scale factor is an
    // integer, so the result is a whole number such as 2.0.
    if (!monitor) monitor = gdk_display_get_monitor_at_point(display, 0, 0);
    if (!monitor) return std::nullopt;
    return static_cast<double>(gdk_monitor_get_scale_factor(monitor));
  });
}

Result<std::optional<std::string>> GtkApp::read_asset(std::string_view path) const {
  return context_.assets.read(path);
}

// ---- events (main thread) ----

void GtkApp::emit_run_event(const RunEvent& event) {
  // The run handler hears each event before the plugins do. The plugins are taken as a snapshot,
  // so they may add plugins while they are told.
  if (run_handler_) run_handler_(*this, event);
  for (auto& each : plugins_snapshot()) each->on_run_event(*this, event);
}

void GtkApp::on_page_load(const std::shared_ptr<GtkWebWindow>& window, const PageLoadEvent& event) {
  if (builder_.page_load_hook()) builder_.page_load_hook()(*this, window, event);
  // This happens only once for the whole application: the first finished load in any window starts
  // it, and later loads do nothing.
  if (event.phase == PageLoadPhase::Finished && !start_up_memory_released_) {
    start_up_memory_released_ = true;
    release_start_up_memory_soon();
  }
}

// Every handler gets the same event object, so any one of them can prevent the close, and
// on_close_requested reads the answer afterwards.
void GtkApp::dispatch_window_event(const std::shared_ptr<GtkWebWindow>& window, WindowEvent& event) {
  WindowHandle handle = window;
  if (builder_.window_event_handler()) builder_.window_event_handler()(*this, handle, event);
  for (auto& each : plugins_snapshot()) each->on_window_event(*this, handle, event);
}

bool GtkApp::on_close_requested(const std::shared_ptr<GtkWebWindow>& window) {
  WindowEvent event(WindowEventKind::CloseRequested);
  dispatch_window_event(window, event);
  return event.close_prevented();
}

void GtkApp::on_window_event(const std::shared_ptr<GtkWebWindow>& window, WindowEventKind kind) {
  WindowEvent event(kind);
  dispatch_window_event(window, event);
}

// The window is removed under the lock, and its Destroyed event is sent after the lock is
// released. When it was the last window, the application exits with code 0.
void GtkApp::on_window_destroyed(const std::shared_ptr<GtkWebWindow>& window) {
  bool none_left = false;
  {
    std::lock_guard lock(mutex_);
    std::erase(windows_, window);
    none_left = windows_.empty();
  }
  on_window_event(window, WindowEventKind::Destroyed);
  if (none_left) exit(0);
}

void GtkApp::on_invoke(InvokeCall call, const CallSource& source) { router_.route(*this, std::move(call), source); }

// A window is found only when exactly one open window listens on this manager and shows this
// address. With two such windows the call is ambiguous and nobody gets it: the second match
// returns nullptr.
std::shared_ptr<GtkWebWindow> GtkApp::caller_of(WebKitUserContentManager* manager, std::string_view uri) const {
  std::lock_guard lock(mutex_);
  std::shared_ptr<GtkWebWindow> found;
  for (const auto& window : windows_) {
    if (window->closed() || !window->listens_on(manager)) continue;
    const char* address = window->engine_uri();
    if (!address || uri != address) continue;
    if (found) return nullptr;
    found = window;
  }
  return found;
}

// ---- loop ----

void GtkApp::run_setup() {
  // A failing setup hook ends the run with code 1, and the Ready event is then never sent.
  if (builder_.setup_hook()) {
    if (auto status = builder_.setup_hook()(*this); !status.ok()) {
      std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n", status.error().c_str());
      exit(1);
      return;
    }
  }
  emit_run_event(RunEvent{RunEventKind::Ready, 0});
}

void GtkApp::answer_launch(const std::string& token, const WindowHandle& window) {
  // The startup id goes to a window that is still open. Without one, the launch is marked complete
  // at once, so its feedback does not linger.
  executor_.call_on_main([&] {
    // GTK ends the launch's feedback when the window maps (at once when it is mapped already).
    auto* gtk_window = static_cast<GtkWebWindow*>(window.get());
    if (gtk_window && !gtk_window->closed()) {
      gtk_window_set_startup_id(gtk_window->gtk_window(), token.c_str());
    } else {
      gdk_notify_startup_complete_with_id(token.c_str());
    }
  });
}

void GtkApp::exit(int code) {
  // Only the first call goes on, so the first code wins. For example, exit(1) followed by exit(0)
  // ends the run with code 1. When the loop is not running yet, only the code and the event are
  // recorded, and run then skips gtk_main because exiting_ is set.
  if (exiting_.exchange(true)) return;
  executor_.call_on_main([&] {
    exit_code_ = code;
    emit_run_event(RunEvent{RunEventKind::ExitRequested, code});
    if (!loop_running_) return;
    gtk_main_quit();
    // A loop of its own inside the main loop (a print dialog runs one until the user closes it)
    // keeps gtk_main from returning. The way out runs from that loop instead, once the caller has
    // had its answer.
    if (g_main_depth() > 1) executor_.post_to_main([this] { end_from_inner_loop(); });
  });
}

void GtkApp::finish_run() {
  // finish_run is reached both from run and from end_from_inner_loop, and the Exit event must be
  // sent only once.
  if (finished_) return;
  finished_ = true;
  emit_run_event(RunEvent{RunEventKind::Exit, exit_code_});
  // Saved: a further signal ends the process at once, should what follows hang.
  termination_signals_.reset();
  // Close what is left, so profiles are flushed before the process ends.
  for (const auto& window : windows()) {
    if (!window) continue;
    auto* gtk_window = static_cast<GtkWebWindow*>(window.get());
    if (!gtk_window->closed()) gtk_widget_destroy(GTK_WIDGET(gtk_window->gtk_window()));
  }
}

// Called on the main thread from inside the inner loop. The exit code is the one recorded by exit.
void GtkApp::end_from_inner_loop() {
  finish_run();
  // Tasks may still answer pages or write files. The stack below belongs to the inner loop's
  // caller, so nothing is unwound: the process ends here.
  executor_.finish_tasks();
  std::fflush(nullptr);
  std::_Exit(exit_code_);
}

int GtkApp::run(RunEventHandler on_run_event) {
  run_handler_ = std::move(on_run_event);
  // The setup step runs as the loop's first piece of work, so its timers and tasks find a loop.
  executor_.post_to_main([this] { run_setup(); });
  // A termination signal ends the application as every other way out does.
  termination_signals_.emplace([this](int) { exit(0); });
  loop_running_ = true;
  // An exit that came before this point, for example from a termination signal, skips the loop
  // entirely and goes straight to finish_run.
  if (!exiting_) gtk_main();
  loop_running_ = false;
  finish_run();
  return exit_code_;
}

// Returns false when the app is not a GtkApp, and then nothing is set.
bool set_tray_factory(App& app, TrayFactory factory) {
  auto* gtk_app = dynamic_cast<GtkApp*>(&app);
  if (!gtk_app) return false;
  gtk_app->set_tray_factory(std::move(factory));
  return true;
}

}  // namespace tovi::shell::gtk
