/*
 * Gives each end-to-end test a throwaway home folder, a test site and an X display, and launches
 * application builds with an environment that points HOME and the XDG folders into that home. Each
 * launch is kept in runs_, numbered from 1 to name its logs. TearDown kills them newest first,
 * prints and copies their standard error and the site's requests when the test failed, then
 * removes the home. Other helpers read /proc for mapped libraries and child processes, wait for
 * windows and drive the tray menu.
 */
#include "app_test.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

// The process environment, filtered by environment() and passed as is to the screenshot tool.
extern char** environ;

namespace tovi::e2e {
namespace {

// Variables of the test's own environment that must not reach the application: its user is the
// temporary one.
bool replaced(std::string_view entry) {
  // Each name keeps its '=', so HOME= matches only HOME and not a longer name such as HOMEDIR.
  for (std::string_view name : {"HOME=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=",
                                "XDG_STATE_HOME=", "XDG_RUNTIME_DIR=", "XDG_DOWNLOAD_DIR="}) {
    if (entry.starts_with(name)) return true;
  }
  return false;
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// An unreadable file yields "", since the stream then has nothing to copy.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A substring search of the memory map, so "/libcurl" matches any mapped path holding it.
bool maps_file(pid_t pid, const std::string& name) {
  return read_text("/proc/" + std::to_string(pid) + "/maps").find(name) != std::string::npos;
}

// Walks the tree depth first through each process's children list and returns the descendants, not
// `pid` itself, whose command name starts with `name`.
std::vector<pid_t> descendants_named(pid_t pid, const std::string& name) {
  std::vector<pid_t> found;
  std::vector<pid_t> pending{pid};
  while (!pending.empty()) {
    const pid_t parent = pending.back();
    pending.pop_back();
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    for (pid_t child = 0; children >> child;) {
      pending.push_back(child);
      std::string comm;
      std::getline(std::ifstream("/proc/" + std::to_string(child) + "/comm"), comm);
      if (comm.rfind(name, 0) == 0) found.push_back(child);
    }
  }
  return found;
}

void AppTest::SetUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tovi-e2e-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  home_ = pattern;
  std::filesystem::create_directories(home_ / "runtime");
  // Owner-only permissions, as the XDG base directory rules ask of a runtime folder; the user-dirs
  // file below sits in config, which environment() makes XDG_CONFIG_HOME.
  std::filesystem::permissions(home_ / "runtime", std::filesystem::perms::owner_all);
  // GLib reads the download folder from here, as on a desktop.
  write_file(home_ / "config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads-xdg\"\n");
  site_ = std::make_unique<TestSite>(TOVI_E2E_SITE);
  display_ = std::make_unique<XDisplay>();
}

void AppTest::TearDown() {
  const bool failed = HasFailure();
  // Killing first makes the logs complete before they are read.
  for (auto run = runs_.rbegin(); run != runs_.rend(); ++run) run->reset();
  // The log names repeat the stem launch() gives each run, run-N counted from 1, plus the
  // .stderr.log suffix AppProcess adds.
  if (failed && !runs_.empty()) {
    std::filesystem::create_directories(artifacts_dir());
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      const auto log = home_ / ("run-" + std::to_string(i + 1) + ".stderr.log");
      std::cout << "---- standard error of run " << i + 1 << " ----\n" << read_text(log) << "----\n";
      std::error_code ignored;
      std::filesystem::copy_file(log, artifacts_dir() / log.filename(),
                                 std::filesystem::copy_options::overwrite_existing, ignored);
    }
    std::cout << "requests seen by the site:";
    for (const auto& path : site_->requests()) std::cout << ' ' << path;
    std::cout << '\n';
  }
  runs_.clear();
  // The window manager goes before the display it was built on, and the home last, after every
  // process using it has gone.
  window_manager_.reset();
  display_.reset();
  site_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(home_, ignored);
}

// The test's own environment minus the variables replaced() names, then the temporary home's
// folders, then extra_environment_ appended last.
std::vector<std::string> AppTest::environment() const {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!replaced(*entry)) env.emplace_back(*entry);
  }
  const std::string home = home_.string();
  env.push_back("HOME=" + home);
  env.push_back("XDG_DATA_HOME=" + home + "/data");
  env.push_back("XDG_CONFIG_HOME=" + home + "/config");
  env.push_back("XDG_CACHE_HOME=" + home + "/cache");
  env.push_back("XDG_STATE_HOME=" + home + "/state");
  env.push_back("XDG_RUNTIME_DIR=" + home + "/runtime");
  // The accessibility bus is not under test; without this every start waits for it.
  env.push_back("NO_AT_BRIDGE=1");
  env.insert(env.end(), extra_environment_.begin(), extra_environment_.end());
  return env;
}

std::filesystem::path AppTest::artifacts_dir() const {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::filesystem::path(TOVI_E2E_ARTIFACTS) /
         (std::string(info->test_suite_name()) + "." + info->name());
}

void AppTest::start_window_manager() {
  window_manager_ = std::make_unique<WindowManager>(*display_, environment(), home_ / "openbox");
}

// Build::Standard and any value not listed keep TOVI_E2E_APP.
AppProcess& AppTest::launch(Build build, const std::vector<std::string>& arguments) {
  const char* executable = TOVI_E2E_APP;
  if (build == Build::StartHidden) executable = TOVI_E2E_APP_START_HIDDEN;
  if (build == Build::MultiWindow) executable = TOVI_E2E_APP_MULTI_WINDOW;
  if (build == Build::NewWindow) executable = TOVI_E2E_APP_NEW_WINDOW;
  if (build == Build::CloseToTray) executable = TOVI_E2E_APP_CLOSE_TO_TRAY;
  if (build == Build::Shortcut) executable = TOVI_E2E_APP_SHORTCUT;
  return launch(std::filesystem::path(executable), arguments);
}

AppProcess& AppTest::launch(const std::filesystem::path& executable, const std::vector<std::string>& arguments) {
  // runs_.size() + 1 numbers runs from 1, as TearDown expects; holding each run by unique_ptr
  // keeps the returned reference valid while runs_ grows.
  const auto log_stem = home_ / ("run-" + std::to_string(runs_.size() + 1));
  runs_.push_back(std::make_unique<AppProcess>(executable, environment(), log_stem, arguments));
  return *runs_.back();
}

std::optional<TopLevel> AppTest::wait_until_shown(AppProcess& app, const std::string& title,
                                                  std::chrono::milliseconds timeout) {
  std::optional<TopLevel> shown;
  // Polls the display until a window of that process and title is viewable; one found but still
  // not viewable at the timeout is dropped.
  eventually(
      [&] {
        shown = display_->find(app.pid(), title);
        return shown && shown->viewable;
      },
      timeout);
  if (shown && !shown->viewable) shown.reset();
  return shown;
}

bool AppTest::choose_from_tray(TrayHost& tray, const std::string& label) {
  auto item = tray.wait_for_item_with(label, kStepTimeout);
  if (!item) {
    ADD_FAILURE() << "no tray icon with a \"" << label << "\" entry registered";
    return false;
  }
  // A menu that cannot be read counts as empty and ends in the lost-entry failure below.
  for (const auto& entry : tray.menu(*item).value_or(std::vector<TrayMenuEntry>{})) {
    if (entry.label == label) {
      const bool clicked = tray.click(*item, entry.id);
      EXPECT_TRUE(clicked) << "the tray icon did not take the click on \"" << label << "\"";
      return clicked;
    }
  }
  ADD_FAILURE() << "the tray menu lost its \"" << label << "\" entry";
  return false;
}

// nullopt both when the Quit entry cannot be chosen and when the process still runs after
// kStepTimeout.
std::optional<int> AppTest::quit_from_tray(TrayHost& tray, AppProcess& app) {
  if (!choose_from_tray(tray, "Quit")) return std::nullopt;
  return app.wait_exit(kStepTimeout);
}

void AppTest::save_screenshot(const std::string& name) {
  std::filesystem::create_directories(artifacts_dir());
  const std::string file = (artifacts_dir() / (name + ".png")).string();
  // ImageMagick's import captures the whole root window into a PNG in the test's artifacts folder;
  // posix_spawnp looks it up on PATH.
  std::vector<std::string> args = {"import", "-window", "root", file};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawnp(&pid, "import", nullptr, nullptr, argv.data(), environ), 0) << "imagemagick missing";
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "import failed for " << file;
  std::cout << "screenshot: " << file << '\n';
}

}  // namespace tovi::e2e
