// Installing this build with `cmake --install` into a staging folder (DESTDIR): the executable, its
// desktop entry (valid, naming the installed executable, its icon and its window class) and its icon
// in the hicolor sizes. The installed program's windows carry the entry's window class, and the
// launcher badge it sends names the installed entry, so a dock can tie them together.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "app_test.h"

extern char** environ;

namespace tovi::e2e {
namespace {

struct Finished {
  int status = -1;  // the exit code; -1 when it did not end in time
  std::string output;
};

// Runs a program to its end (at most `timeout`), with `extra_env` added to this environment.
Finished run_program(std::vector<std::string> args, const std::vector<std::string>& extra_env,
                const std::filesystem::path& output, std::chrono::milliseconds timeout = 60s) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  auto pointers = [](std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
  };
  auto argv = pointers(args);
  auto envp = pointers(env);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  Finished run;
  if (error != 0) {
    run.output = "cannot start " + args[0];
    return run;
  }
  int status = 0;
  if (!eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  } else if (WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  run.output = read_text(output);
  return run;
}

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> desktop_entry(const std::filesystem::path& file) {
  std::map<std::string, std::string> keys;
  std::istringstream lines(read_text(file));
  std::string line;
  bool in_group = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] == '[') {
      in_group = line == "[Desktop Entry]";
      continue;
    }
    const auto equals = line.find('=');
    if (in_group && equals != std::string::npos) keys[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return keys;
}

// Width and height from a PNG file's header; nothing when it is not a PNG.
std::optional<std::pair<int, int>> png_size(const std::filesystem::path& file) {
  const std::string bytes = read_text(file);
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return std::nullopt;
  auto be32 = [&](std::size_t at) {
    int value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value * 256 + static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  return std::pair{be32(16), be32(20)};
}

// The desktop ids of the launcher badges sent on the session bus.
class BadgeWatcher {
 public:
  BadgeWatcher() : context_(g_main_context_new()) {
    g_main_context_push_thread_default(context_);
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus_) {
      subscription_ = g_dbus_connection_signal_subscribe(bus_, nullptr, "com.canonical.Unity.LauncherEntry", "Update",
                                                         nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_update, this,
                                                         nullptr);
    }
    g_main_context_pop_thread_default(context_);
  }
  ~BadgeWatcher() {
    if (bus_) {
      g_dbus_connection_signal_unsubscribe(bus_, subscription_);
      g_object_unref(bus_);
    }
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_unref(context_);
  }

  bool connected() const { return bus_ != nullptr; }
  std::optional<std::string> wait_for_desktop_id(std::chrono::milliseconds timeout) {
    eventually(
        [&] {
          while (g_main_context_iteration(context_, FALSE)) {
          }
          return !ids_.empty();
        },
        timeout);
    if (ids_.empty()) return std::nullopt;
    return ids_.front();
  }

 private:
  static void on_update(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                        gpointer self) {
    const gchar* app_uri = nullptr;
    GVariant* properties = nullptr;
    g_variant_get(parameters, "(&s@a{sv})", &app_uri, &properties);
    static_cast<BadgeWatcher*>(self)->ids_.push_back(app_uri);
    g_variant_unref(properties);
  }

  GMainContext* context_;
  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  std::vector<std::string> ids_;
};

class InstallTest : public AppTest {
 protected:
  // The staging folder and the prefix the build is installed with.
  std::filesystem::path staging() const { return home() / "staging"; }
  static constexpr const char* kPrefix = "/usr";
  std::filesystem::path installed(const std::string& path) const { return staging() / "usr" / path; }
};

TEST_F(InstallTest, InstallsTheExecutableItsDesktopEntryAndItsThemeIconsThatTheProgramAndItsBadgeName) {
  const Finished install = run_program({TOVI_E2E_CMAKE, "--install", TOVI_E2E_BUILD_DIR, "--prefix", kPrefix},
                                  {"DESTDIR=" + staging().string()}, home() / "install.log");
  ASSERT_EQ(install.status, 0) << install.output;

  const auto executable = installed("bin/tovi-melowyn");
  ASSERT_TRUE(std::filesystem::is_regular_file(executable)) << install.output;
  EXPECT_NE(std::filesystem::status(executable).permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);

  const auto entry_file = installed("share/applications/tovi-melowyn.desktop");
  ASSERT_TRUE(std::filesystem::is_regular_file(entry_file)) << install.output;
  const Finished validation = run_program({"desktop-file-validate", entry_file.string()}, {}, home() / "validate.log");
  EXPECT_EQ(validation.status, 0) << validation.output;
  EXPECT_EQ(validation.output, "") << "the entry draws remarks";
  auto entry = desktop_entry(entry_file);
  EXPECT_EQ(entry["Type"], "Application");
  EXPECT_EQ(entry["Name"], "Melowyn");
  EXPECT_EQ(entry["Exec"], std::string(kPrefix) + "/bin/tovi-melowyn") << "the installed executable";
  EXPECT_EQ(entry["Icon"], "tovi-melowyn");
  EXPECT_EQ(entry["StartupWMClass"], "tovi-melowyn");
  EXPECT_FALSE(entry["Categories"].empty());

  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const auto icon = installed("share/icons/hicolor/" + folder + "/apps/" + entry["Icon"] + ".png");
    EXPECT_EQ(png_size(icon), (std::pair{size, size})) << icon;
  }

  // The installed program: its window's class is the entry's, and its badge names the entry.
  BadgeWatcher badges;
  ASSERT_TRUE(badges.connected()) << "no session bus";
  auto& app = launch(executable);
  auto window = wait_until_shown(app, kMainTitle, kStartTimeout);
  ASSERT_TRUE(window);
  const auto names = display().wm_class(window->id);
  ASSERT_TRUE(names) << "the window has no class";
  EXPECT_EQ(names->first, entry["StartupWMClass"]);
  EXPECT_EQ(names->second, entry["StartupWMClass"]);
  // The start page clears the badge, which sends it for the program's desktop id.
  const auto desktop_id = badges.wait_for_desktop_id(kStepTimeout);
  ASSERT_TRUE(desktop_id) << "no badge was sent";
  EXPECT_EQ(*desktop_id, "application://" + entry_file.filename().string());
}

}  // namespace
}  // namespace tovi::e2e
