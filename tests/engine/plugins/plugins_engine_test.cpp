// The platform plugins with their real libraries, under Xvfb and a private session bus: a GTK
// window restored from and saved to ".window-state.json", a later launch handed to a running
// instance between two real processes, appindicator tray icons without a StatusNotifierWatcher,
// notifications without a notification server, and keybinder grabs on the X server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "resources/embedded.h"
#include "shell/app.h"
#include "shell/context/app_context.h"
#include "shell/gtk/plugins/global_shortcut_plugin.h"
#include "shell/gtk/plugins/gtk_platform.h"
#include "shell/gtk/plugins/notification_plugin.h"
#include "shell/gtk/plugins/tray_plugin.h"
#include "shell/desktop/window_state_file.h"
#include "shell/gtk/plugins/window_state_plugin.h"

namespace tovi::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The identifier names the subfolders the plugins write under both XDG folders, and it reappears,
// with its dots turned to underscores, in the indicator path that the panel test matches.
constexpr const char* kIdentifier = "com.example.pluginstest";

// Runs every pending event of the default GLib context, then sleeps 5 ms, until `done` holds;
// returns false only once the limit has passed. `done` is checked before the deadline, so a
// condition that already holds succeeds even with a zero limit.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    // FALSE keeps each iteration from blocking, so the deadline is still checked even when no
    // event ever arrives.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    // The sleep keeps the wait from spinning a core while nothing is ready; an event that arrives
    // meanwhile waits at most about 5 ms.
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The condition never holds, so this always runs the loop for the whole time given. It is for
// effects that leave nothing to wait on, such as pending window events.
void pump_for(std::chrono::milliseconds time) {
  (void)pump_until([] { return false; }, time);
}

fs::path make_temp_folder() {
  // mkdtemp replaces the trailing XXXXXX in place, so it is given the string's own writable buffer
  // rather than a temporary copy.
  std::string pattern = (fs::temp_directory_path() / "tovi-plugins-engine-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

// Binary mode keeps the bytes exact for the PNG comparisons below. A file that cannot be opened
// yields an empty string.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A stand-in for a desktop panel's StatusNotifierWatcher on the session bus: it records the
// items that register, as a panel would before showing them.
class FakeWatcher {
 public:
  // The object is registered before the name is requested, so a caller that finds the name also
  // finds the object. The name is granted asynchronously: owned() turns true only once the main
  // loop has run on_name_acquired.
  FakeWatcher() {
    static const char* xml = R"(<node><interface name="org.kde.StatusNotifierWatcher">
      <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
      <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
      <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
      <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
      <property name="ProtocolVersion" type="i" access="read"/>
    </interface></node>)";
    info_ = g_dbus_node_info_new_for_xml(xml, nullptr);
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // There is no set_property handler, so the properties stay read-only, as the XML declares
    // them.
    static const GDBusInterfaceVTable vtable{on_method_call, on_get_property, nullptr, {}};
    // `this` comes back to each handler as `self`, so the watcher must stay alive while it is
    // registered; the destructor unregisters it.
    object_ = g_dbus_connection_register_object(bus_, "/StatusNotifierWatcher", info_->interfaces[0], &vtable, this,
                                                nullptr, nullptr);
    name_ = g_bus_own_name_on_connection(bus_, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
                                         on_name_acquired, nullptr, this, nullptr);
  }
  // Teardown runs in reverse order: first the name is released, then the object, then this
  // reference to the shared session connection, and last the introspection data the object was
  // built from.
  ~FakeWatcher() {
    g_bus_unown_name(name_);
    g_dbus_connection_unregister_object(bus_, object_);
    g_object_unref(bus_);
    g_dbus_node_info_unref(info_);
  }

  bool owned() const { return owned_; }
  // (bus name, object path) of each registered item.
  const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }
  GDBusConnection* bus() const { return bus_; }

 private:
  // With G_BUS_NAME_OWNER_FLAGS_NONE and no name-lost handler, owned_ stays false when another
  // process already holds the name.
  static void on_name_acquired(GDBusConnection*, const gchar*, gpointer self) {
    static_cast<FakeWatcher*>(self)->owned_ = true;
  }
  // Every method gets an empty reply, but only RegisterStatusNotifierItem is recorded; a host
  // registration is accepted and dropped.
  static void on_method_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    if (std::string_view(method) == "RegisterStatusNotifierItem") {
      const gchar* item = nullptr;
      // "(&s)" borrows the string from `parameters` rather than copying it, so it is copied into
      // `path` at once.
      g_variant_get(parameters, "(&s)", &item);
      std::string path = item;
      std::string service = sender;
      // For example, an item that sends "/a/b" is stored as (its sender, "/a/b"), while one that
      // sends ":1.42" is stored as (":1.42", "/StatusNotifierItem").
      if (!path.starts_with("/")) {  // an item may name its bus name instead of its path
        service = path;
        path = "/StatusNotifierItem";
      }
      static_cast<FakeWatcher*>(self)->items_.emplace_back(service, path);
    }
    // A null value is an empty reply, which matches these methods: they have only in-arguments.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
  // Any other property, which here means RegisteredStatusNotifierItems, is answered with an empty
  // string array; the items recorded in items_ are never reported through it.
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                   GError**, gpointer) {
    const std::string_view name = property;
    if (name == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
    if (name == "ProtocolVersion") return g_variant_new_int32(0);
    return g_variant_new_strv(nullptr, 0);
  }

  GDBusNodeInfo* info_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  // The registration id that the destructor needs in order to unregister the object.
  guint object_ = 0;
  // The ownership id that the destructor passes to g_bus_unown_name.
  guint name_ = 0;
  bool owned_ = false;
  // Kept in order of registration, with duplicates kept, so a caller can look for the entry it
  // wants.
  std::vector<std::pair<std::string, std::string>> items_;
};

// An asynchronous call into this same process, answered while the loop is pumped.
GVariant* call_and_pump(GDBusConnection* bus, const std::string& service, const std::string& path,
                        const char* interface, const char* method, GVariant* parameters) {
  // The outcome lives on this stack frame and the callback writes to it through a pointer. The bus
  // call times out after 5 s, before the 10 s pump deadline, so the callback normally runs while
  // the frame still exists.
  struct Outcome {
    bool done = false;
    GVariant* reply = nullptr;
  } outcome;
  // The service being called lives in this same process, so a blocking call would never be
  // answered: only the loop this thread runs can produce the reply. g_dbus_connection_call also
  // consumes the floating `parameters`.
  g_dbus_connection_call(
      bus, service.c_str(), path.c_str(), interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        // The error is dropped: a failed call leaves reply null, which callers check. The caller
        // owns a non-null reply and must unref it.
        out->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        out->done = true;
      },
      &outcome);
  pump_until([&] { return outcome.done; });
  return outcome.reply;
}

// A program started with its standard output read line by line.
class Child {
 public:
  // Two pipes are made: `out` carries the child's standard output to the parent, and `in` gives
  // the child a standard input that the parent keeps open. If either pipe fails, nothing is
  // started and pid_ stays -1.
  Child(std::vector<std::string> args, const fs::path& cwd = {}) {
    int out[2];
    int in[2];
    if (::pipe(out) != 0 || ::pipe(in) != 0) return;
    // Only the child sees 0 here. It wires the pipe ends to its standard output and input, then
    // leaves with _exit, so no destructors or exit handlers of the copied test process run in it.
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(in[0], STDIN_FILENO);
      ::close(out[0]);
      ::close(in[1]);
      // Exit code 126 sets a failed chdir apart from a failed exec, which gives 127.
      if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
      std::vector<char*> argv;
      // execv needs mutable char pointers. `args` is this constructor's own copy, so they stay
      // valid until exec. argv[0] is used as a path, since execv does not search PATH.
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(in[0]);
    // The parent has closed its copy of the child's write end, so read() sees end of file once the
    // child closes its output or exits.
    out_ = out[0];
    in_ = in[1];
  }
  // Closing stdin first lets a child that reads it see end of file. A child that wait() has not
  // reaped gets SIGTERM and is waited for, so none outlives the test. A reaped child is never
  // signalled again.
  ~Child() {
    if (in_ >= 0) ::close(in_);
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }

  pid_t pid() const { return pid_; }

  // The next line of output, or "" when none comes in time.
  std::string line(std::chrono::milliseconds limit = 10s) {
    // A line already in the buffer is returned before anything more is read. Reads happen in 50 ms
    // poll slices so the deadline is checked. End of file or a read error gives "" at once, and a
    // partial line left at timeout stays buffered for the next call.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      // For example, a buffer of "running\nsav" returns "running" and keeps "sav".
      if (auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string found = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return found;
      }
      pollfd ready{out_, POLLIN, 0};
      if (::poll(&ready, 1, 50) > 0) {
        char chunk[512];
        const ssize_t n = ::read(out_, chunk, sizeof chunk);
        if (n <= 0) return "";
        buffer_.append(chunk, static_cast<std::size_t>(n));
      }
    }
    return "";
  }

  // The exit status, or -1 when the program has not ended in time.
  int wait(std::chrono::milliseconds limit = 10s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      // WNOHANG lets the deadline be checked every 20 ms rather than blocking on a child that
      // never ends.
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        // A normal exit gives its code; death by a signal gives 128 plus the signal number, as
        // shells report it. For example, SIGTERM (15) gives 143, which the termination test
        // expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
  bool exited_ = false;
  // Bytes read past the last line returned.
  std::string buffer_;
};

// One application for the suite, built by the Linux platform (so with the tray plugin) and a
// window-state plugin, with the data and runtime folders in a temporary folder.
class Plugins : public ::testing::Test {
 protected:
  // The XDG variables are set before the platform builds the application, because the state file
  // is read from, and the tray icon written under, the folders they name.
  static void SetUpTestSuite() {
    root_ = make_temp_folder();
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "runtime");
    // The XDG base directory rules want the runtime folder private to its owner; `replace` leaves
    // exactly the owner's read, write and search bits.
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);

    // A saved state for the window "restored", written before the application reads it.
    fs::create_directories(state_file().parent_path());
    // "tiny" and "tiny-minimum" are 1 by 1 so that restoring them must grow them; "huge" is 30000
    // by 30000 so that it must shrink to the work area. The tests open windows with exactly these
    // labels.
    std::ofstream(state_file()) << R"({"restored":{"width":420,"height":310,"x":150,"y":90,"decorated":false,)"
                                   R"("visible":false,"maximized":false},)"
                                   R"("tiny":{"width":1,"height":1},"tiny-minimum":{"width":1,"height":1},)"
                                   R"("huge":{"width":30000,"height":30000,"x":0,"y":0}})";

    AppContext context;
    context.settings.identifier = kIdentifier;
    context.settings.product_name = "Plugins Test";
    // The "tovi-tray" tray is created with the application from these settings, and the indicator
    // test looks it up by that id.
    context.settings.tray = TrayEntry{"tovi-tray", "icons/tray.png", std::nullopt, std::nullopt, false, true};
    const resources::PngImage built_in = resources::tray_icon();
    // The built-in resource's bytes are handed over as unsigned bytes, with 512 by 512 as their
    // stated size.
    context.tray_icon = Image::png(512, 512, std::span(reinterpret_cast<const std::uint8_t*>(built_in.png.data()),
                                                       built_in.png.size()));

    AppBuilder builder;
    // Visibility and fullscreen are outside this set, which the tests below check against what is
    // saved.
    builder.plugin(gtk::make_window_state_plugin(window_state_flag::kSize | window_state_flag::kPosition |
                                                 window_state_flag::kMaximized | window_state_flag::kDecorations));
    gtk::GtkPlatform platform;
    auto built = platform.build(std::move(builder), std::move(context));
    ASSERT_TRUE(built.ok()) << built.error();
    app_ = *built;
  }

  // Windows are closed, and the loop run until they are gone, while the application still exists.
  // The folder is then removed with errors ignored, so teardown cannot throw. The XDG variables
  // keep pointing at the removed folder.
  static void TearDownTestSuite() {
    if (app_) {
      for (const auto& window : app_->windows()) (void)window->close();
      pump_until([] { return app_->windows().empty(); });
    }
    app_.reset();
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // This must be where the plugin itself reads and writes: the data folder, then the identifier,
  // then the file. The tests read this path and overwrite it directly.
  static fs::path state_file() { return root_ / "data" / kIdentifier / ".window-state.json"; }

  // Every window starts visible at 640 by 480 on about:blank, so any other size seen later came
  // from the saved state; the label is its key in the state file.
  static WindowHandle open(const std::string& label, std::optional<LogicalSize> minimum = std::nullopt) {
    WindowOptions options;
    options.label = label;
    options.url = ExternalUrl{"about:blank"};
    options.visible = true;
    options.inner_size = LogicalSize{640, 480};
    options.min_inner_size = minimum;
    auto window = app_->build_window(std::move(options));
    EXPECT_TRUE(window.ok()) << (window.ok() ? "" : window.error());
    // A failed build records a non-fatal failure and returns a null handle, which callers assert
    // on.
    return window.ok() ? *window : nullptr;
  }

  static inline fs::path root_;
  static inline std::shared_ptr<App> app_;
};

// ---- window state ----

TEST_F(Plugins, WindowStateRestoresARealWindowAndSavesItBack) {
  // The label matches the record written in SetUpTestSuite, so the plugin applies 420 by 310 at
  // 150,90, without decorations.
  auto window = open("restored");
  ASSERT_TRUE(window);
  // Under Xvfb the new size comes back through window events, so the test waits for it rather than
  // checking once.
  ASSERT_TRUE(pump_until([&] { return window->inner_size().ok() && *window->inner_size() == LogicalSize{420, 310}; }))
      << "size " << window->inner_size()->width << "x" << window->inner_size()->height;
  EXPECT_TRUE(pump_until([&] { return *window->position() == LogicalPosition{150, 90}; }))
      << "position " << window->position()->x << "," << window->position()->y;
  EXPECT_FALSE(*window->is_decorated());
  // Visibility is not in the plugin's set: the saved "hidden" does not hide the window.
  EXPECT_TRUE(*window->is_visible());

  // A window with nothing saved keeps the size it was built with.
  auto fresh = open("fresh");
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(pump_until([&] { return *fresh->inner_size() == LogicalSize{640, 480}; }));

  ASSERT_TRUE(window->set_inner_size(LogicalSize{500, 400}).ok());
  ASSERT_TRUE(window->set_position(LogicalPosition{60, 40}).ok());
  ASSERT_TRUE(pump_until([&] {
    return *window->inner_size() == LogicalSize{500, 400} && *window->position() == LogicalPosition{60, 40};
  }));
  // Once the new geometry is visible, the loop runs 200 ms longer so that any window events still
  // pending are handled before the save.
  pump_for(200ms);

  // This is the plugin added in SetUpTestSuite, found by its name; the cast yields null if that
  // name belongs to another type.
  auto plugin = std::dynamic_pointer_cast<WindowStatePlugin>(app_->plugin(WindowStatePlugin::kName));
  ASSERT_TRUE(plugin);
  ASSERT_TRUE(plugin->save_window_state(*app_, 31).ok());
  auto saved = desktop::read_window_state_file(state_file());
  ASSERT_TRUE(saved.ok()) << saved.error();
  const desktop::WindowStateRecord& record = saved->at("restored");
  EXPECT_EQ(record.width, 500);
  EXPECT_EQ(record.height, 400);
  EXPECT_EQ(record.x, 60);
  EXPECT_EQ(record.y, 40);
  // The set passed to this save records visibility, unlike the set the plugin was built with, as
  // the close test shows.
  EXPECT_EQ(record.visible, true);
  EXPECT_EQ(record.decorated, false);
  EXPECT_EQ(record.maximized, false);
  EXPECT_FALSE(record.fullscreen.has_value());  // not in the set of 31
  EXPECT_EQ(saved->at("fresh").width, 640);
  EXPECT_TRUE(fs::is_regular_file(state_file()));
  // A single entry in the folder means the save left no temporary or backup file beside the state
  // file.
  EXPECT_EQ(std::distance(fs::directory_iterator(state_file().parent_path()), fs::directory_iterator()), 1);

  (void)window->close();
  (void)fresh->close();
  // The application is shared by the whole suite, so windows are closed and awaited here to keep
  // them out of later tests.
  pump_until([&] { return !app_->get_window("restored") && !app_->get_window("fresh"); });
}

// A saved size that no one could use the window at is made to fit: at least the window's minimum
// (or a usable size when it has none), at most the work area of its monitor.
TEST_F(Plugins, ARestoredSizeIsClampedToTheMinimumAndTheWorkArea) {
  // The expected "huge" size is the work area of the primary monitor, or of the first monitor when
  // none is marked primary.
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle work;
  gdk_monitor_get_workarea(monitor, &work);
  struct Case {
    const char* label;
    std::optional<LogicalSize> minimum;
    LogicalSize expected;
  };
  // Traced: "tiny" without a minimum grows from 1 by 1 to 200 by 150; "tiny-minimum" grows to its
  // 400 by 300 minimum; "huge" shrinks from 30000 by 30000 to the work area.
  const Case cases[] = {
      {"tiny", std::nullopt, LogicalSize{200, 150}},
      {"tiny-minimum", LogicalSize{400, 300}, LogicalSize{400, 300}},
      {"huge", std::nullopt, LogicalSize{static_cast<double>(work.width), static_cast<double>(work.height)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto window = open(c.label, c.minimum);
    ASSERT_TRUE(window);
    // The shorter 5 s limit keeps a wrong clamp from costing the full default wait on each case.
    EXPECT_TRUE(pump_until([&] { return *window->inner_size() == c.expected; }, 5s))
        << "size " << window->inner_size()->width << "x" << window->inner_size()->height;
    (void)window->close();
    pump_until([&] { return !app_->get_window(c.label); });
  }
}

TEST_F(Plugins, CorruptWindowStateIsIgnoredWithADiagnosticAndReplacedOnSave) {
  // The file is truncated mid-object, with a string where a width belongs. Later tests in the
  // suite see the file this test saves, not the one written at setup.
  std::ofstream(state_file(), std::ios::trunc) << "{\"restored\": {\"width\": \"wide\"";
  // A second plugin, driven by hand, so it reads the file now.
  auto plugin = gtk::make_window_state_plugin(window_state_flag::kSize);
  // stderr is captured around on_build alone, so the diagnostic found comes from reading this
  // file.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(plugin->on_build(*app_).ok());
  const std::string diagnostics = testing::internal::GetCapturedStderr();
  EXPECT_NE(diagnostics.find("[Tovi] Ignoring the window state file: " + state_file().string()), std::string::npos)
      << diagnostics;

  auto window = open("restored");
  ASSERT_TRUE(window);
  plugin->on_window_created(*app_, window);
  EXPECT_TRUE(pump_until([&] { return *window->inner_size() == LogicalSize{640, 480}; }));
  // Saving with only the size flag writes a width but no position, which the next checks confirm.
  ASSERT_TRUE(plugin->save_window_state(*app_, window_state_flag::kSize).ok());
  auto saved = desktop::read_window_state_file(state_file());
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved->at("restored").width, 640);
  EXPECT_FALSE(saved->at("restored").x.has_value());
  (void)window->close();
  pump_until([&] { return !app_->get_window("restored"); });
}

// A window never shown has only what the program asked for: a size set while it is hidden is the
// size saved, as it is the size it shows at.
TEST_F(Plugins, ASizeSetWhileHiddenIsSavedWithoutShowing) {
  WindowOptions options;
  options.label = "hidden-sized";
  options.url = ExternalUrl{"about:blank"};
  // The window is built hidden and never shown, so the size it saves can come only from
  // set_inner_size.
  options.visible = false;
  options.inner_size = LogicalSize{640, 480};
  auto built = app_->build_window(std::move(options));
  ASSERT_TRUE(built.ok()) << built.error();
  auto window = *built;
  ASSERT_TRUE(window->set_inner_size(LogicalSize{520, 410}).ok());
  // This gives the size request time to be handled; the visibility check after it confirms nothing
  // showed the window.
  pump_for(100ms);
  ASSERT_FALSE(*window->is_visible());

  auto plugin = std::dynamic_pointer_cast<WindowStatePlugin>(app_->plugin(WindowStatePlugin::kName));
  ASSERT_TRUE(plugin);
  ASSERT_TRUE(plugin->save_window_state(*app_, window_state_flag::kSize).ok());
  auto saved = desktop::read_window_state_file(state_file());
  ASSERT_TRUE(saved.ok()) << saved.error();
  // Each check carries the file's text, so a missing or wrong record shows what was written.
  ASSERT_TRUE(saved->contains("hidden-sized")) << read_text(state_file());
  EXPECT_EQ(saved->at("hidden-sized").width, 520) << read_text(state_file());
  EXPECT_EQ(saved->at("hidden-sized").height, 410) << read_text(state_file());
  (void)window->close();
  pump_until([&] { return !app_->get_window("hidden-sized"); });
}

// No save is asked for at the close: the record read right after it comes from the plugin's own
// handling of the close.
TEST_F(Plugins, WindowStateIsSavedWhenAWindowClosesAndWhenTheApplicationExits) {
  auto plugin = std::dynamic_pointer_cast<WindowStatePlugin>(app_->plugin(WindowStatePlugin::kName));
  ASSERT_TRUE(plugin);
  auto closing = open("closing");
  ASSERT_TRUE(closing);
  ASSERT_TRUE(closing->set_inner_size(LogicalSize{333, 222}).ok());
  ASSERT_TRUE(pump_until([&] { return *closing->inner_size() == LogicalSize{333, 222}; }));
  ASSERT_TRUE(closing->close().ok());
  ASSERT_TRUE(pump_until([&] { return !app_->get_window("closing"); }));
  auto saved = desktop::read_window_state_file(state_file());
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_TRUE(saved->contains("closing"));
  EXPECT_EQ(saved->at("closing").width, 333);
  EXPECT_FALSE(saved->at("closing").visible.has_value());  // not in the plugin's own set

  auto staying = open("staying");
  ASSERT_TRUE(staying);
  ASSERT_TRUE(pump_until([&] { return *staying->inner_size() == LogicalSize{640, 480}; }));
  // The exit event is delivered by hand so that the shared application keeps running. The file is
  // read right after, without running the loop, so the save must have finished by the time the
  // call returns.
  plugin->on_run_event(*app_, RunEvent{RunEventKind::Exit, 0});
  saved = desktop::read_window_state_file(state_file());
  ASSERT_TRUE(saved.ok()) << saved.error();
  ASSERT_TRUE(saved->contains("staying"));
  EXPECT_EQ(saved->at("staying").height, 480);
  EXPECT_EQ(saved->at("closing").width, 333);  // a closed window's record is kept
  (void)staying->close();
  pump_until([&] { return !app_->get_window("staying"); });
}

// ---- tray ----

std::vector<GtkMenuItem*> menu_entries(GtkMenu* menu) {
  // gtk_container_get_children gives a new list that the caller frees, and the entries stay valid
  // only while the menu holds them.
  std::vector<GtkMenuItem*> items;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* each = children; each; each = each->next) {
    // The trailing separator is the indicator's secondary-activation target, not an entry.
    if (!GTK_IS_SEPARATOR_MENU_ITEM(each->data)) items.push_back(GTK_MENU_ITEM(each->data));
  }
  // This frees the list cells only, not the menu items.
  g_list_free(children);
  return items;
}

TEST_F(Plugins, TheShellTrayIsAnIndicatorWhoseIconFileGoesWithIt) {
  TrayHandle tray = app_->tray("tovi-tray");
  ASSERT_TRUE(tray);
  // The handle gives its indicator as an untyped pointer, which is cast to the library's type.
  auto* indicator = static_cast<AppIndicator*>(gtk::indicator_of(*tray));
  ASSERT_NE(indicator, nullptr);
  // The icon is a file written under the runtime folder's identifier subfolder, whose name the
  // indicator reports.
  const fs::path icon = app_indicator_get_icon(indicator);
  EXPECT_EQ(icon.parent_path(), root_ / "runtime" / kIdentifier);
  // The built-in icon is already a PNG file's bytes: written as they are.
  EXPECT_TRUE(read_text(icon) == resources::tray_icon().png);
  EXPECT_EQ(app_indicator_get_status(indicator), APP_INDICATOR_STATUS_ACTIVE);

  tray = app_->remove_tray("tovi-tray");
  ASSERT_TRUE(tray);
  EXPECT_FALSE(app_->tray("tovi-tray"));
  // Removing the tray hands back its handle, and the icon file is deleted once that handle is
  // dropped, which happens asynchronously, hence the wait.
  tray.reset();
  EXPECT_TRUE(pump_until([&] { return !fs::exists(icon); }));
}

TEST_F(Plugins, TrayMenuItemsAndTheSecondaryActivationReachTheHandlers) {
  std::vector<std::string> chosen;
  std::vector<TrayIconEvent> clicks;
  TrayOptions options;
  // Events report each entry's first field as its id.
  options.menu = Menu{{{"hide_app", "Hide", true}, {"show_app", "Show", true}, {"quit", "Quit", true}}};
  options.on_menu_event = [&](App&, const MenuEvent& event) { chosen.push_back(event.id); };
  options.on_icon_event = [&](App&, const TrayIconEvent& event) { clicks.push_back(event); };
  auto created = app_->create_tray(std::move(options));
  ASSERT_TRUE(created.ok()) << created.error();
  auto* indicator = static_cast<AppIndicator*>(gtk::indicator_of(**created));
  ASSERT_NE(indicator, nullptr);

  std::vector<GtkMenuItem*> items = menu_entries(app_indicator_get_menu(indicator));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_STREQ(gtk_menu_item_get_label(items[0]), "Hide");
  // Activating the third entry and then the first shows that ids follow the entry activated, not
  // the order of activations.
  gtk_menu_item_activate(items[2]);
  gtk_menu_item_activate(items[0]);
  EXPECT_EQ(chosen, (std::vector<std::string>{"quit", "hide_app"}));

  // A new menu replaces the old one.
  ASSERT_TRUE((*created)->set_menu(Menu{{{"tray_new_window", "New Window", true}}}).ok());
  items = menu_entries(app_indicator_get_menu(indicator));
  ASSERT_EQ(items.size(), 1u);
  gtk_menu_item_activate(items[0]);
  EXPECT_EQ(chosen.back(), "tray_new_window");

  // This is the trailing separator that menu_entries skips. Activating it gives a press and then a
  // release of the left button.
  gtk_menu_item_activate(GTK_MENU_ITEM(app_indicator_get_secondary_activate_target(indicator)));
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].state, MouseButtonState::Pressed);
  EXPECT_EQ(clicks[1].state, MouseButtonState::Released);
  EXPECT_EQ(clicks[1].button, MouseButton::Left);
  EXPECT_EQ(clicks[1].kind, TrayIconEvent::Kind::Click);

  // Without an icon the indicator has none, and no file is written.
  auto bare = app_->create_tray(TrayOptions{});
  ASSERT_TRUE(bare.ok());
  EXPECT_STREQ(app_indicator_get_icon(static_cast<AppIndicator*>(gtk::indicator_of(**bare))), "");
  (void)app_->remove_tray((*bare)->id());
  (void)app_->remove_tray((*created)->id());
}

TEST_F(Plugins, WithAPanelTheTrayRegistersItsIconAndAnswersSecondaryActivation) {
  FakeWatcher watcher;
  // The watcher must own its name before the tray is created, so that the indicator finds a panel
  // and registers with it.
  ASSERT_TRUE(pump_until([&] { return watcher.owned(); }));
  std::vector<TrayIconEvent> clicks;
  TrayOptions options;
  options.id = "panel";
  // 8 by 8 pixels at 4 bytes each makes 256 bytes.
  static const std::string pixels(8 * 8 * 4, '\x7f');
  options.icon = Image::borrowed(8, 8, std::span(reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size()));
  options.menu = Menu{{{"quit", "Quit", true}}};
  options.on_icon_event = [&](App&, const TrayIconEvent& event) { clicks.push_back(event); };
  auto created = app_->create_tray(std::move(options));
  ASSERT_TRUE(created.ok()) << created.error();
  // Indicators are registered under a path made of their id: the identifier, "-", the tray's id,
  // with what D-Bus does not allow in a path turned to "_".
  const std::string suffix = "/com_example_pluginstest_panel";
  std::string service;
  std::string path;
  // An item may register under its path or under its bus name, so entries are matched on the
  // path's ending; the last match wins.
  ASSERT_TRUE(pump_until([&] {
    for (const auto& [name, object] : watcher.items()) {
      if (object.ends_with(suffix)) std::tie(service, path) = std::tie(name, object);
    }
    return !path.empty();
  })) << "the indicator never registered: " << testing::PrintToString(watcher.items());

  // IconName is read through the standard properties interface; the reply holds the path string
  // inside a "(v)" variant.
  GVariant* icon = call_and_pump(watcher.bus(), service, path, "org.freedesktop.DBus.Properties", "Get",
                                 g_variant_new("(ss)", "org.kde.StatusNotifierItem", "IconName"));
  ASSERT_NE(icon, nullptr);
  GVariant* boxed = nullptr;
  // Unboxing gives a new reference to the inner variant, unreffed below with the reply.
  g_variant_get(icon, "(v)", &boxed);
  const fs::path icon_path = g_variant_get_string(boxed, nullptr);
  EXPECT_EQ(icon_path.parent_path(), root_ / "runtime" / kIdentifier);
  // Bytes 1 to 3 of any PNG file are the letters "PNG" of its signature.
  EXPECT_EQ(read_text(icon_path).substr(1, 3), "PNG") << "pixels are encoded as PNG";
  g_variant_unref(boxed);
  g_variant_unref(icon);

  // The reply carries no data, so it is only freed. The click events reach the handler through the
  // loop, hence the wait for both.
  GVariant* answer = call_and_pump(watcher.bus(), service, path, "org.kde.StatusNotifierItem", "SecondaryActivate",
                                   g_variant_new("(ii)", 10, 10));
  if (answer) g_variant_unref(answer);
  // Two events, a press and then a release, as with the menu's separator target.
  ASSERT_TRUE(pump_until([&] { return clicks.size() == 2; }));
  EXPECT_EQ(clicks[1].state, MouseButtonState::Released);
  (void)app_->remove_tray("panel");
}

// ---- notifications ----

TEST_F(Plugins, NotificationWithoutAServerReportsTheBusError) {
  // This plugin is built by hand and never added to the application. With no notification server
  // on the private bus, show reports failure through its callback rather than at once.
  auto plugin = gtk::make_notification_plugin();
  ASSERT_TRUE(plugin->on_build(*app_).ok());
  std::optional<Result<NotificationId>> shown;
  plugin->show(NotificationContent{"Title", "Body", ""}, [&](Result<NotificationId> answer) { shown = answer; });
  ASSERT_TRUE(pump_until([&] { return shown.has_value(); }));
  ASSERT_FALSE(shown->ok());
  EXPECT_NE(shown->error().find("org.freedesktop.Notifications"), std::string::npos) << shown->error();
  // Closing an id that was never shown still succeeds.
  EXPECT_TRUE(plugin->close(12345).ok());
}

// ---- global shortcut ----

TEST_F(Plugins, GlobalShortcutBindsAndReportsPresses) {
  std::vector<ShortcutEvent> events;
  Shortcut pressed_shortcut;
  auto plugin = gtk::make_global_shortcut_plugin([&](App&, const Shortcut& shortcut, const ShortcutEvent& event) {
    pressed_shortcut = shortcut;
    events.push_back(event);
  });
  // The plugin is made without an application; registering needs one, as the next check shows.
  ASSERT_TRUE(plugin.ok());
  const Shortcut shortcut = Shortcut::make(shortcut_modifier::kControl | shortcut_modifier::kAlt, "KeyK");
  // Not added to an application yet.
  EXPECT_FALSE((*plugin)->register_shortcut(shortcut).ok());
  ASSERT_TRUE(app_->add_plugin(*plugin).ok());

  // An unknown key name is refused before anything is grabbed, with the name quoted in the error.
  auto unknown = (*plugin)->register_shortcut(Shortcut::make(0, "Hyper"));
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "no key named 'Hyper'");

  auto bound = (*plugin)->register_shortcut(shortcut);
  ASSERT_TRUE(bound.ok()) << bound.error();
  auto again = (*plugin)->register_shortcut(shortcut);
  ASSERT_FALSE(again.ok());
  EXPECT_NE(again.error().find("already registered"), std::string::npos);

  // xdotool sends the key combination through the X server, and the loop then delivers the grabbed
  // press to the handler.
  ASSERT_EQ(std::system("xdotool key ctrl+alt+k"), 0);
  ASSERT_TRUE(pump_until([&] { return !events.empty(); })) << "no shortcut event";
  EXPECT_EQ(pressed_shortcut, shortcut);
  EXPECT_EQ(events[0].id, shortcut.id);
  EXPECT_EQ(events[0].state, ShortcutState::Pressed);

  // A combination another program holds cannot be bound.
  Child holder({TOVI_SINGLE_INSTANCE_PROBE, "--grab"});
  // The attempt waits for "grabbed", so the other process's grab is in place before the same
  // combination is tried.
  ASSERT_EQ(holder.line(), "grabbed");
  auto taken = (*plugin)->register_shortcut(Shortcut::make(shortcut_modifier::kControl | shortcut_modifier::kAlt, "KeyJ"));
  ASSERT_FALSE(taken.ok());
  EXPECT_NE(taken.error().find("<Control><Alt>j cannot be bound"), std::string::npos) << taken.error();
}

// ---- termination signals, in a real process ----

// The first signal ends the application, whose saves (when the exit is asked for, and once the loop
// has ended) take their time: a further signal meanwhile (a terminal's hang-up, then the shell's,
// which may be a hang-up again) waits for them. Once saved, a signal ends the process at once,
// whatever hangs afterwards.
class TerminationSignals : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(TerminationSignals, TheSaveCompletesAndASignalAfterItEndsTheProcessAtOnce) {
  // Traced for (SIGHUP, SIGTERM): "running", then SIGHUP gives "saving"; SIGTERM gives "saving at
  // exit"; SIGTERM again, during that save, still gives "saved" and "ending"; a last SIGHUP ends
  // the process with 128 + 1.
  const auto [first, second] = GetParam();
  Child ending({TOVI_SINGLE_INSTANCE_PROBE, "--end-slowly"});
  // The first signal waits for "running", so it arrives after the probe has set up its handling.
  ASSERT_EQ(ending.line(), "running");
  ::kill(ending.pid(), first);
  ASSERT_EQ(ending.line(), "saving") << "the application was not told of the signal";
  ::kill(ending.pid(), second);
  ASSERT_EQ(ending.line(), "saving at exit") << "the second signal cut the save short";
  ::kill(ending.pid(), second);
  ASSERT_EQ(ending.line(), "saved") << "a signal during the save at exit cut it short";
  ASSERT_EQ(ending.line(), "ending");
  ::kill(ending.pid(), first);
  // The 3 s limit fails the test if the last signal does not end the process promptly; a status
  // other than 128 + first means it ended another way.
  EXPECT_EQ(ending.wait(3s), 128 + first);
}

// sigabbrev_np, from glibc, gives a signal's name without "SIG", so the cases are named like
// "HUPThenTERM".
INSTANTIATE_TEST_SUITE_P(FirstThenSecond, TerminationSignals,
                         ::testing::Values(std::pair{SIGTERM, SIGTERM}, std::pair{SIGINT, SIGINT},
                                           std::pair{SIGHUP, SIGTERM}, std::pair{SIGHUP, SIGHUP}),
                         [](const auto& case_info) {
                           // Names must be unique, and the four pairs differ, so they are.
                           return std::string(sigabbrev_np(case_info.param.first)) + "Then" +
                                  sigabbrev_np(case_info.param.second);
                         });

// ---- single instance, between real processes ----

class SingleInstance : public ::testing::Test {
 protected:
  // Each test gets its own folder, so a socket or lock left by one test never reaches another.
  void SetUp() override { folder_ = make_temp_folder(); }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path folder_;
};

TEST_F(SingleInstance, ALaterLaunchHandsOverItsArgumentsAndFolderAndEndsWithZero) {
  Child first({TOVI_SINGLE_INSTANCE_PROBE, folder_.string()});
  ASSERT_EQ(first.line(), "listening");
  // Started in /tmp, so the handed-over folder can be told apart from the test's own.
  Child later({TOVI_SINGLE_INSTANCE_PROBE, folder_.string(), "--open", "two words"}, "/tmp");
  EXPECT_EQ(later.wait(), 0);
  EXPECT_EQ(first.line(), "args=" + folder_.string() + "|--open|two words cwd=/tmp");
  EXPECT_EQ(first.wait(), 0);
  // The first instance removes its socket when it exits.
  EXPECT_FALSE(fs::exists(folder_ / "instance.sock"));
}

TEST_F(SingleInstance, AStaleSocketIsReplacedAndMalformedMessagesAreDropped) {
  // A socket left by an instance that died: bound, never listening.
  const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // Binding creates the socket file, and closing without listen leaves a path where connect is
  // refused, as after an instance that died.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (folder_ / "instance.sock").string();
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(stale);

  Child first({TOVI_SINGLE_INSTANCE_PROBE, folder_.string()});
  ASSERT_EQ(first.line(), "listening");

  // An absurd length, a body that does not add up, and a whole message (no arguments, the folder
  // "/", the token "t") with a byte after its token: each closed without a confirmation.
  const std::string bad_messages[] = {
      std::string("\xff\xff\xff\xff", 4), std::string("\0\0\0\x08\0\0\0\x05\0\0\0\x01", 12),
      std::string("\0\0\0\x0f"
                  "\0\0\0\0"
                  "\0\0\0\x01/"
                  "\0\0\0\x01t"
                  "x",
                  19)};
  for (const auto& message : bad_messages) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // MSG_NOSIGNAL turns a write to a peer that has already closed into an error rather than a
    // SIGPIPE that would end the test process.
    ASSERT_EQ(::send(fd, message.data(), message.size(), MSG_NOSIGNAL), static_cast<ssize_t>(message.size()));
    char answer = 0;
    // A read of 0 means the instance closed the connection without writing its one-byte
    // confirmation.
    EXPECT_EQ(::read(fd, &answer, 1), 0);
    ::close(fd);
  }

  Child later({TOVI_SINGLE_INSTANCE_PROBE, folder_.string(), "again"});
  EXPECT_EQ(later.wait(), 0);
  // Child was given no folder, so the later launch runs in the test's own working folder.
  EXPECT_EQ(first.line(), "args=" + folder_.string() + "|again cwd=" + fs::current_path().string());
  EXPECT_EQ(first.wait(), 0);
}


// Connections that send nothing, as any process of the user can open, must not keep a real later
// launch waiting: each is served side by side with a deadline of its own.
TEST_F(SingleInstance, IdleConnectionsDoNotHoldUpALaterLaunch) {
  Child first({TOVI_SINGLE_INSTANCE_PROBE, folder_.string()});
  ASSERT_EQ(first.line(), "listening");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, (folder_ / "instance.sock").c_str());
  std::vector<int> idle;
  // A non-blocking connect to a Unix socket either succeeds at once, when the listener's backlog
  // has room, or fails at once.
  for (int i = 0; i < 20; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    // A full backlog refuses at once rather than blocking this test.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) idle.push_back(fd);
    else ::close(fd);
  }
  // At least 8 idle connections must be open for the later launch to be held up by them at all.
  EXPECT_GE(idle.size(), 8u);
  Child later({TOVI_SINGLE_INSTANCE_PROBE, folder_.string(), "past the idle ones"});
  EXPECT_EQ(later.wait(), 0);
  EXPECT_EQ(first.line(), "args=" + folder_.string() + "|past the idle ones cwd=" + fs::current_path().string());
  EXPECT_EQ(first.wait(), 0);
  for (const int fd : idle) ::close(fd);
}

// Whatever else is found at the socket or lock path is moved aside, never followed or deleted:
// the first instance still listens and a later launch is still handed over.
struct ForeignEntry {
  const char* name;
  const char* at;  // "instance.sock" or "instance.lock"
  // Gets the path to occupy and the outside folder that symlinks point into.
  void (*plant)(const fs::path& at, const fs::path& outside);
  // Gives the parameter a readable name in failure messages.
  friend void PrintTo(const ForeignEntry& entry, std::ostream* out) { *out << entry.name; }
};

class SingleInstanceForeignEntry : public SingleInstance, public ::testing::WithParamInterface<ForeignEntry> {};

TEST_P(SingleInstanceForeignEntry, IsMovedAsideAndTheHandOverWorks) {
  // A file with known contents outside the folder shows whether anything was written through, or
  // deleted at, a symlink's target.
  const fs::path outside = make_temp_folder();
  std::ofstream(outside / "target") << "keep me";
  const fs::path at = folder_ / GetParam().at;
  // The entry is planted before the first instance starts, so it is there when the instance sets
  // up its socket and lock.
  GetParam().plant(at, outside);

  Child first({TOVI_SINGLE_INSTANCE_PROBE, folder_.string()});
  ASSERT_EQ(first.line(), "listening");
  Child later({TOVI_SINGLE_INSTANCE_PROBE, folder_.string(), "handed"});
  EXPECT_EQ(later.wait(), 0);
  EXPECT_EQ(first.line(), "args=" + folder_.string() + "|handed cwd=" + fs::current_path().string());
  EXPECT_EQ(first.wait(), 0);

  // Nothing outside the folder was touched, and what was planted is kept under another name.
  EXPECT_EQ(read_text(outside / "target"), "keep me");
  // A single entry means nothing was created in or deleted from the outside folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
  std::vector<std::string> moved;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    const std::string name = entry.path().filename().string();
    // An entry moved aside keeps its name, followed by a dot and a suffix; exactly one such name
    // is expected.
    if (name.starts_with(at.filename().string() + ".")) moved.push_back(name);
  }
  EXPECT_EQ(moved.size(), 1u) << testing::PrintToString(moved);
  fs::remove_all(outside);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SingleInstanceForeignEntry,
    ::testing::Values(
        ForeignEntry{"FileAtTheSocket", "instance.sock",
                     [](const fs::path& at, const fs::path&) { std::ofstream(at) << "not a socket"; }},
        ForeignEntry{"FolderAtTheSocket", "instance.sock",
                     [](const fs::path& at, const fs::path&) {
                       // The folder is given a file so that it is not empty, which a plain remove
                       // could not delete.
                       fs::create_directory(at);
                       std::ofstream(at / "inside") << "x";
                     }},
        ForeignEntry{"SymlinkAtTheSocket", "instance.sock",
                     [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside / "target", at); }},
        ForeignEntry{"SymlinkAtTheLock", "instance.lock",
                     [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside / "target", at); }},
        ForeignEntry{"DanglingSymlinkAtTheLock", "instance.lock",
                     [](const fs::path& at, const fs::path& outside) { fs::create_symlink(outside / "absent", at); }},
        ForeignEntry{"FolderAtTheLock", "instance.lock",
                     [](const fs::path& at, const fs::path&) { fs::create_directory(at); }}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// A socket path replaced while the instance runs is taken back, so later launches still reach it.
TEST_F(SingleInstance, ASocketPathReplacedWhileRunningIsTakenBack) {
  Child first({TOVI_SINGLE_INSTANCE_PROBE, folder_.string()});
  ASSERT_EQ(first.line(), "listening");
  const fs::path socket = folder_ / "instance.sock";
  // The socket is removed and a regular file put in its place while the first instance keeps
  // running.
  fs::remove(socket);
  std::ofstream(socket) << "planted";
  Child later({TOVI_SINGLE_INSTANCE_PROBE, folder_.string(), "back"});
  EXPECT_EQ(later.wait(), 0);
  EXPECT_EQ(first.line(), "args=" + folder_.string() + "|back cwd=" + fs::current_path().string());
  EXPECT_EQ(first.wait(), 0);
}

}  // namespace
}  // namespace tovi::shell
