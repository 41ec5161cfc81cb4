/*
 * A fake shell for tests, where nothing runs unless the test drives it. FakeExecutor queues tasks
 * and timers that run only through run_ready, run_until and advance. FakeWindow keeps window state
 * in plain fields and logs every call. FakeApp holds windows, trays and plugins and lets tests
 * fire close requests, page loads, tray events and invokes. FakeBackend builds a FakeApp from a
 * builder and context. A window call logs first and changes state only if check passes; run sends
 * Ready once and returns, and exit sends ExitRequested then Exit to the run handler and each
 * plugin.
 */
#include "fake_shell.h"

#include <algorithm>

#include "shell/context/app_context.h"
#include <sstream>

namespace tovi::shell::fake {

namespace {
// Log entries: the words joined by blanks ("set_zoom 1.25").
template <class... Parts>
std::string entry(const Parts&... parts) {
  std::ostringstream out;
  // Bools then log as true or false, not 1 or 0.
  out << std::boolalpha;
  ((out << parts << ' '), ...);
  std::string text = out.str();
  // Each part is followed by a blank, so the last one is dropped: entry("set_zoom", 1.25) builds
  // "set_zoom 1.25 " and returns "set_zoom 1.25".
  text.pop_back();
  return text;
}
}  // namespace

// ---- executor ----

void FakeExecutor::spawn(Task task) { post_to_main(std::move(task)); }
// Like spawn, the blocking and thread variants only queue the task: nothing starts another thread,
// and tasks run in the order posted.
void FakeExecutor::spawn_blocking(Task task) { post_to_main(std::move(task)); }
void FakeExecutor::spawn_thread(Task task) { post_to_main(std::move(task)); }
// May be called from any thread, so the queue is guarded by mutex_; the notify wakes a run_until
// that is waiting for work.
void FakeExecutor::post_to_main(Task task) {
  {
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(task));
  }
  queued_.notify_all();
}
// Timers are due in fake time, now_ plus delay, and only advance runs them, never the passing of
// real time.
void FakeExecutor::spawn_after(std::chrono::milliseconds delay, Task task) {
  std::lock_guard lock(mutex_);
  timers_.emplace(now_ + delay, std::move(task));
}

// Pops one task under the lock and returns it, so the task runs with the lock released and can
// post further tasks without blocking on mutex_.
std::optional<Task> FakeExecutor::take_ready() {
  std::lock_guard lock(mutex_);
  if (ready_.empty()) return std::nullopt;
  Task task = std::move(ready_.front());
  ready_.pop_front();
  return task;
}

// Keeps going until the queue is empty, including tasks posted by the tasks it runs; returns how
// many ran.
std::size_t FakeExecutor::run_ready() {
  std::size_t ran = 0;
  while (auto task = take_ready()) {
    (*task)();
    ++ran;
  }
  return ran;
}

// The deadline is in real time. After it passes, the loop still runs the queued tasks and checks
// done once more before giving up.
bool FakeExecutor::run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    run_ready();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // `done` may turn true without a task (a file appears): look again every few milliseconds.
    std::unique_lock lock(mutex_);
    // Sleeps at most 5 ms, or until the deadline if that is sooner, and wakes early if a task is
    // queued.
    queued_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)),
                       [this] { return !ready_.empty(); });
  }
}

// Tasks already queued run before any timer, since they were posted at the current fake time.
void FakeExecutor::advance(std::chrono::milliseconds by) {
  const auto until = now_ + by;
  run_ready();
  while (true) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      // Takes timers from the front, earliest first; any timer due after `until` stays queued for
      // a later advance.
      if (timers_.empty() || timers_.begin()->first > until) break;
      auto due = timers_.begin();
      // The clock moves to the timer's own due time, so a timer it schedules counts from there: at
      // 0, advance(100) runs a timer due at 30, and if that one calls spawn_after(50), the new
      // timer is due at 80 and runs in the same call.
      now_ = due->first;
      task = std::move(due->second);
      timers_.erase(due);
    }
    // Runs outside the lock, so the task can call spawn_after or post_to_main.
    task();
    run_ready();
  }
  // The clock ends at `until` even when no timer was due.
  now_ = until;
}

// ---- window ----

FakeWindow::FakeWindow(FakeApp& app, WindowOptions options) : app_(app), label_(options.label), options_(std::move(options)) {
  visible = options_.visible;
  maximized = options_.maximized;
  fullscreen = options_.fullscreen;
  resizable = options_.resizable;
  decorated = options_.decorations;
  focused = options_.focused;
  title = options_.title;
  theme_set = options_.theme;
  if (options_.inner_size) size = *options_.inner_size;
  // Assigned after inner_size, so a popup size takes precedence.
  if (options_.popup && options_.popup->size) size = *options_.popup->size;
  if (options_.popup && options_.popup->position) pos = *options_.popup->position;
  if (auto* external = std::get_if<ExternalUrl>(&options_.url)) {
    current_url = external->url;
  } else {
    current_url = "tovi://localhost/" + std::get<AppPath>(options_.url).path;
  }
}

// fail_with is checked before closed, so a test can make every call fail whether or not the window
// is open.
Status<> FakeWindow::check() const {
  if (fail_with) return unexpected(*fail_with);
  if (closed) return unexpected(std::string("window closed"));
  return Ok{};
}

// The entry is logged even when the call then fails, so the log shows every attempt.
Status<> FakeWindow::record(std::string entry) {
  log.push_back(std::move(entry));
  return check();
}

Status<> FakeWindow::show() {
  auto status = record("show");
  if (status.ok()) visible = true;
  return status;
}
Status<> FakeWindow::hide() {
  auto status = record("hide");
  if (status.ok()) visible = false;
  return status;
}
Status<> FakeWindow::minimize() {
  auto status = record("minimize");
  if (status.ok()) minimized = true;
  return status;
}
Status<> FakeWindow::unminimize() {
  auto status = record("unminimize");
  if (status.ok()) minimized = false;
  return status;
}
Status<> FakeWindow::maximize() {
  auto status = record("maximize");
  if (status.ok()) maximized = true;
  return status;
}
Status<> FakeWindow::unmaximize() {
  auto status = record("unmaximize");
  if (status.ok()) maximized = false;
  return status;
}
Status<> FakeWindow::set_focus() {
  auto status = record("set_focus");
  if (status.ok()) focused = true;
  return status;
}
// Returns the status of the log entry only; whether request_close let the window close is not
// reported.
Status<> FakeWindow::close() {
  auto status = record("close");
  if (status.ok()) app_.request_close(label_);
  return status;
}

// The getters check state but add nothing to the log.
Result<bool> FakeWindow::is_visible() const {
  if (auto status = check(); !status.ok()) return unexpected(status.error());
  return visible;
}
Result<bool> FakeWindow::is_minimized() const {
  if (auto status = check(); !status.ok()) return unexpected(status.error());
  return minimized;
}
Result<bool> FakeWindow::is_maximized() const {
  if (auto status = check(); !status.ok()) return unexpected(status.error());
  return maximized;
}
Result<bool> FakeWindow::is_fullscreen() const {
  if (auto status = check(); !status.ok()) return unexpected(status.error());
  return fullscreen;
}
Result<bool> FakeWindow::is_decorated() const {
  if (auto status = check(); !status.ok()) return unexpected(status.error());
  return decorated;
}
Result<Theme> FakeWindow::theme() const {
  if (auto status = check(); !status.ok()) return unexpected(status.error());
  // With no theme set on the window, the system theme is reported.
  return theme_set.value_or(system_theme);
}

Status<> FakeWindow::set_title(const std::string& text) {
  auto status = record("set_title " + text);
  if (status.ok()) title = text;
  return status;
}
Status<> FakeWindow::set_fullscreen(bool value) {
  auto status = record(entry("set_fullscreen", value));
  if (status.ok()) fullscreen = value;
  return status;
}
Status<> FakeWindow::set_resizable(bool value) {
  auto status = record(entry("set_resizable", value));
  if (status.ok()) resizable = value;
  return status;
}
Status<> FakeWindow::set_decorations(bool value) {
  auto status = record(entry("set_decorations", value));
  if (status.ok()) decorated = value;
  return status;
}
Status<> FakeWindow::set_icon(const Image& image) {
  auto status = record(entry("set_icon", std::to_string(image.width()) + "x" + std::to_string(image.height())));
  if (status.ok()) icon = image;
  return status;
}
Status<> FakeWindow::set_theme(std::optional<Theme> value) {
  auto status = record(std::string("set_theme ") +
                       (!value ? "none" : *value == Theme::Dark ? "dark" : "light"));
  if (status.ok()) theme_set = value;
  return status;
}
Status<> FakeWindow::set_badge_count(std::optional<std::int64_t> count) {
  // No count logs "set_badge_count none".
  auto status = record(count ? entry("set_badge_count", *count) : std::string("set_badge_count none"));
  if (status.ok()) badge = count;
  return status;
}
Status<> FakeWindow::start_dragging() { return record("start_dragging"); }

Result<LogicalSize> FakeWindow::inner_size() const {
  if (auto status = check(); !status.ok()) return unexpected(status.error());
  return size;
}
Status<> FakeWindow::set_inner_size(LogicalSize value) {
  // Width 800 and height 600 log as "set_inner_size 800 x 600".
  auto status = record(entry("set_inner_size", value.width, "x", value.height));
  if (status.ok()) size = value;
  return status;
}
Result<LogicalPosition> FakeWindow::position() const {
  if (auto status = check(); !status.ok()) return unexpected(status.error());
  return pos;
}
Status<> FakeWindow::set_position(LogicalPosition value) {
  auto status = record(entry("set_position", value.x, value.y));
  if (status.ok()) pos = value;
  return status;
}

Result<std::string> FakeWindow::url() const {
  if (auto status = check(); !status.ok()) return unexpected(status.error());
  return current_url;
}
Status<> FakeWindow::navigate(const std::string& target) {
  auto status = record("navigate " + target);
  if (status.ok()) current_url = target;
  return status;
}
// Only "eval" goes to the log; the script itself is kept in evaluated.
Status<> FakeWindow::eval(const std::string& script) {
  auto status = record("eval");
  if (status.ok()) evaluated.push_back(script);
  return status;
}
Status<> FakeWindow::reload() { return record("reload"); }
Status<> FakeWindow::go_back() { return record("go_back"); }
Status<> FakeWindow::go_forward() { return record("go_forward"); }
Status<> FakeWindow::set_zoom(double factor) {
  auto status = record(entry("set_zoom", factor));
  if (status.ok()) zoom = factor;
  return status;
}
// Answers with the cookies field whatever the target is.
Result<std::vector<Cookie>> FakeWindow::cookies_for(const std::string& target) {
  if (auto status = record("cookies_for " + target); !status.ok()) return unexpected(status.error());
  return cookies;
}
Status<> FakeWindow::set_password_autosave(bool enabled) {
  auto status = record(entry("set_password_autosave", enabled));
  if (status.ok()) password_autosave = enabled;
  return status;
}
Status<> FakeWindow::print() { return record("print"); }
Status<> FakeWindow::toggle_devtools() { return record("toggle_devtools"); }
// Logs directly rather than through record, and run_on_main_error is checked before fail_with and
// closed. The job captures the window by pointer and runs only when the executor is driven, so the
// window must still exist then.
Status<> FakeWindow::run_on_main(std::function<void(WebView&)> job) {
  log.push_back("run_on_main");
  if (run_on_main_error) return unexpected(*run_on_main_error);
  if (auto status = check(); !status.ok()) return status;
  app_.executor().post_to_main([this, job = std::move(job)] { job(*this); });
  return Ok{};
}

// ---- app ----

FakeApp::FakeApp(AppBuilder builder) : builder_(std::move(builder)), plugins_(builder_.plugins()) {}

Result<WindowHandle> FakeApp::build_window(WindowOptions options) {
  if (build_window_error) return unexpected(*build_window_error);
  // Labels are unique among open windows; a closed window leaves windows_, so its label can be
  // used again.
  if (get_window(options.label)) return unexpected("a window with the label `" + options.label + "` already exists");
  auto window = std::make_shared<FakeWindow>(*this, std::move(options));
  windows_.push_back(window);
  // Plugins hear of the window after it is in windows_, so get_window already finds it.
  for (auto& plugin : plugins_) plugin->on_window_created(*this, window);
  return WindowHandle(window);
}

WindowHandle FakeApp::get_window(std::string_view label) const { return fake_window(label); }

std::shared_ptr<FakeWindow> FakeApp::fake_window(std::string_view label) const {
  for (const auto& window : windows_) {
    if (window->label() == label) return window;
  }
  return nullptr;
}

std::vector<WindowHandle> FakeApp::windows() const { return {windows_.begin(), windows_.end()}; }

// on_add_capability may refuse; capabilities_added counts only accepted capabilities.
Status<> FakeApp::add_capability(const permissions::Capability& capability) {
  if (on_add_capability) {
    if (auto status = on_add_capability(capability); !status.ok()) return status;
  }
  ++capabilities_added;
  return Ok{};
}

// Names are unique; a plugin added here does not get on_build.
Status<> FakeApp::add_plugin(std::shared_ptr<Plugin> added) {
  if (plugin(added->name())) return unexpected("plugin " + std::string(added->name()) + " is already added");
  plugins_.push_back(std::move(added));
  return Ok{};
}

std::shared_ptr<Plugin> FakeApp::plugin(std::string_view name) const {
  for (const auto& candidate : plugins_) {
    if (candidate->name() == name) return candidate;
  }
  return nullptr;
}

// Builder plugins come first, then later additions, in the order they were added.
std::vector<std::string> FakeApp::plugin_order() const {
  std::vector<std::string> names;
  for (const auto& candidate : plugins_) names.emplace_back(candidate->name());
  return names;
}

Result<TrayHandle> FakeApp::create_tray(TrayOptions options) {
  if (create_tray_error) return unexpected(*create_tray_error);
  auto created = std::make_shared<FakeTray>();
  // An empty id gets "tray-1", "tray-2" and so on; an id given twice is refused.
  created->tray_id = options.id.empty() ? "tray-" + std::to_string(++tray_counter_) : options.id;
  if (tray(created->tray_id)) return unexpected("a tray icon with the id `" + created->tray_id + "` already exists");
  created->options = std::move(options);
  trays_.push_back(created);
  return TrayHandle(created);
}

// Returns the removed tray, or nullptr when no tray has that id.
TrayHandle FakeApp::remove_tray(std::string_view id) {
  auto found = std::find_if(trays_.begin(), trays_.end(), [&](const auto& t) { return t->id() == id; });
  if (found == trays_.end()) return nullptr;
  TrayHandle removed = *found;
  trays_.erase(found);
  return removed;
}

TrayHandle FakeApp::tray(std::string_view id) const { return fake_tray(id); }

std::shared_ptr<FakeApp::FakeTray> FakeApp::fake_tray(std::string_view id) const {
  for (const auto& t : trays_) {
    if (t->id() == id) return t;
  }
  return nullptr;
}

Status<> FakeApp::open_uri(const std::string& uri) {
  opened_uris.push_back(uri);
  return Ok{};
}

void FakeApp::answer_launch(const std::string& token, const WindowHandle& window) {
  // An empty label is recorded when there is no window; the window's log gets the entry only if
  // that window is still open.
  answered_launches.emplace_back(token, window ? window->label() : std::string());
  if (auto answering = window ? fake_window(window->label()) : nullptr) answering->log.push_back("answer_launch " + token);
}

void FakeApp::exit(int code) {
  // Only the first exit counts; later calls neither change the code nor send events again.
  if (exit_code) return;
  exit_code = code;
  RunEvent requested{RunEventKind::ExitRequested, code};
  RunEvent ended{RunEventKind::Exit, code};
  for (const auto* event : {&requested, &ended}) {
    run_events.push_back(event->kind);
    if (run_handler_) run_handler_(*this, *event);
    for (auto& p : plugins_) p->on_run_event(*this, *event);
  }
}

// An unset folder is an error such as "no data folder".
static Result<std::filesystem::path> folder(const std::optional<std::filesystem::path>& value, const char* what) {
  if (!value) return unexpected(std::string("no ") + what + " folder");
  return *value;
}

Result<std::filesystem::path> FakeApp::data_home() const { return folder(data_home_value, "data"); }
// The identifier goes under the data home: "/tmp/d" and "com.example.probe" give
// "/tmp/d/com.example.probe".
Result<std::filesystem::path> FakeApp::app_data_dir() const {
  auto home = data_home();
  if (!home.ok()) return home;
  return *home / identifier_value;
}
Result<std::filesystem::path> FakeApp::download_dir() const { return folder(download_dir_value, "download"); }
Result<std::filesystem::path> FakeApp::home_dir() const { return folder(home_value, "home"); }

// No loop runs: after setup and Ready, run returns the code of any exit made meanwhile, or 0. If
// setup fails, run returns 1 and Ready is never sent.
int FakeApp::run(RunEventHandler on_run_event) {
  run_handler_ = std::move(on_run_event);
  if (builder_.setup_hook()) {
    if (auto status = builder_.setup_hook()(*this); !status.ok()) return 1;
  }
  RunEvent ready{RunEventKind::Ready, 0};
  run_events.push_back(ready.kind);
  if (run_handler_) run_handler_(*this, ready);
  for (auto& p : plugins_) p->on_run_event(*this, ready);
  return exit_code.value_or(0);
}

void FakeApp::emit_window_event(const WindowHandle& window, WindowEvent& event) {
  // The builder's handler sees the event first, then each plugin, all sharing one event object, so
  // any of them can prevent a close.
  if (builder_.window_event_handler()) builder_.window_event_handler()(*this, window, event);
  for (auto& p : plugins_) p->on_window_event(*this, window, event);
}

void FakeApp::page_load(std::string_view label, const std::string& url, PageLoadPhase phase) {
  auto window = fake_window(label);
  // An unknown label is ignored; the window's URL changes only when the load has finished.
  if (!window) return;
  if (phase == PageLoadPhase::Finished) window->current_url = url;
  if (builder_.page_load_hook()) builder_.page_load_hook()(*this, window, PageLoadEvent{url, phase});
}

bool FakeApp::request_close(std::string_view label) {
  auto window = fake_window(label);
  // Returns false for an unknown or already closed window, and when a handler prevented the close.
  if (!window || window->closed) return false;
  WindowEvent close_requested(WindowEventKind::CloseRequested);
  emit_window_event(window, close_requested);
  if (close_requested.close_prevented()) return false;
  window_closed(window->label());
  return true;
}

void FakeApp::window_closed(const std::string& label) {
  auto window = fake_window(label);
  if (!window) return;
  window->closed = true;
  window->visible = false;
  // The window is always found here, since fake_window just returned it from windows_.
  windows_.erase(std::find(windows_.begin(), windows_.end(), window));
  WindowEvent destroyed(WindowEventKind::Destroyed);
  // Sent after removal, so handlers no longer see the window in windows().
  emit_window_event(window, destroyed);
  // Closing the last window ends the app with 0, as exit does.
  if (windows_.empty()) exit(0);
}

void FakeApp::tray_menu_event(std::string_view tray_id, const std::string& item_id) {
  auto t = fake_tray(tray_id);
  if (t && t->options.on_menu_event) t->options.on_menu_event(*this, MenuEvent{item_id});
}

void FakeApp::tray_icon_event(std::string_view tray_id, const TrayIconEvent& event) {
  auto t = fake_tray(tray_id);
  if (t && t->options.on_icon_event) t->options.on_icon_event(*this, event);
}

InvokeAnswer FakeApp::invoke(std::string_view label, const std::string& command, const std::string& args,
                             std::optional<std::string> page_url, bool main_frame) {
  // The responder shares this answer, and answers keeps it too. The value returned is a copy taken
  // when route returns, so a reply given later shows up only in answers.
  auto answer = std::make_shared<InvokeAnswer>();
  answers.push_back(answer);
  auto window = fake_window(label);
  InvokeCall call;
  call.command = command;
  call.args = args;
  call.window = window;
  call.responder = Responder([answer](bool ok, std::string payload) {
    answer->answered = true;
    answer->ok = ok;
    answer->payload = std::move(payload);
  });
  // Without a page URL the call appears to come from the window's current URL, or from an empty
  // one if the label is unknown.
  CallSource source{std::string(label), page_url.value_or(window ? window->current_url : ""), main_frame};
  // With no authorize set, every command is allowed.
  Authorize allow = authorize ? authorize : Authorize([](std::string_view, const CallSource&) -> Status<std::string> {
    return Ok{};
  });
  InvokeRouter router(allow, [this](std::string_view name) { return plugin(name); }, builder_.command_handler());
  router.route(*this, std::move(call), source);
  return *answer;
}

// ---- backend ----

Result<std::shared_ptr<App>> FakeBackend::build(AppBuilder builder, AppContext&& context) {
  if (build_error) return unexpected(*build_error);
  auto app = std::make_shared<FakeApp>(std::move(builder));
  app->identifier_value = context.settings.identifier;
  if (context.default_window_icon.valid()) app->default_icon = context.default_window_icon;
  // Like the real shell: the compiled tray entry exists from the build on, with no menu.
  if (context.settings.tray) {
    TrayOptions tray;
    // A tray with no id in the settings is created as "main".
    tray.id = context.settings.tray->id.empty() ? "main" : context.settings.tray->id;
    if (context.tray_icon.valid()) tray.icon = context.tray_icon;
    tray.title = context.settings.tray->title;
    tray.tooltip = context.settings.tray->tooltip;
    if (auto created = app->create_tray(std::move(tray)); !created.ok()) return unexpected(created.error());
  }
  // on_build runs in plugin order; the first failure ends the build and last_app is left
  // unchanged.
  for (auto plugin : app->plugin_order()) {
    if (auto status = app->plugin(plugin)->on_build(*app); !status.ok()) return unexpected(status.error());
  }
  last_app = app;
  return std::shared_ptr<App>(app);
}

}  // namespace tovi::shell::fake
