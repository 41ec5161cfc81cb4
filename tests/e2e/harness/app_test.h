// The fixture of every end-to-end test: a fresh user (HOME and the XDG folders in a temporary
// folder), the local site, the X display, and the runs of the executable that the test starts.
// Whatever a test leaves running is killed in TearDown; on failure the runs' logs are printed and
// kept under the artifacts folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_process.h"
#include "test_site.h"
#include "tray_host.h"
#include "wait.h"
#include "window_manager.h"
#include "x_display.h"

namespace tovi::e2e {

// The executables built from the same sources with different built-in configurations.
enum class Build {
  Standard,     // tests/e2e/tovi.test.json: the tray on
  StartHidden,  // tests/e2e/tovi.start-hidden.json: the tray on and start_to_tray
  MultiWindow,  // tests/e2e/tovi.multi-window.json: the tray on and multi_window
  NewWindow,    // tests/e2e/tovi.new-window.json: the tray on and new_window
  CloseToTray,  // tests/e2e/tovi.close-to-tray.json: the tray on, hide_on_close, shortcut Ctrl+Shift+F9
  Shortcut,     // tests/e2e/tovi.shortcut.json: the tray on and the activation shortcut Ctrl+Alt+J
};

// Bounds of the waits: a cold engine start on a busy machine, and one step after it.
inline constexpr std::chrono::milliseconds kStartTimeout = 45s;
inline constexpr std::chrono::milliseconds kStepTimeout = 15s;

class AppTest : public ::testing::Test {
 protected:
  // The main window's title: the product name of the shell settings (no "title" is configured).
  static constexpr const char* kMainTitle = "Melowyn";

  void SetUp() override;
  void TearDown() override;

  // Starts openbox on the display; it runs until the test ends, after every run of the executable.
  void start_window_manager();
  // Starts the executable for the temporary user; it runs until the test ends at the latest.
  AppProcess& launch(Build build = Build::Standard, const std::vector<std::string>& arguments = {});
  AppProcess& launch(const std::filesystem::path& executable, const std::vector<std::string>& arguments = {});
  // The window of `app` with this title once it exists and is on screen.
  std::optional<TopLevel> wait_until_shown(AppProcess& app, const std::string& title,
                                           std::chrono::milliseconds timeout = kStepTimeout);
  // Chooses the entry with this label in the tray menu; false (and a failure) when there is none.
  bool choose_from_tray(TrayHost& tray, const std::string& label);
  // Chooses "Quit" in the tray menu of `app` and waits for its end; the exit code, if it ended.
  std::optional<int> quit_from_tray(TrayHost& tray, AppProcess& app);
  // Adds "NAME=value" to the environment of the runs started after this call.
  void add_environment(std::string entry) { extra_environment_.push_back(std::move(entry)); }
  // Saves the whole screen as artifacts/<test>/<name>.png (ImageMagick's import).
  void save_screenshot(const std::string& name);

  TestSite& site() { return *site_; }
  XDisplay& display() { return *display_; }
  const std::filesystem::path& home() const { return home_; }
  // The application data folder: data home / identifier.
  std::filesystem::path app_data_dir() const { return home_ / "data" / "com.melowyn.desktop"; }
  // The XDG download folder, as user-dirs.dirs names it.
  std::filesystem::path download_dir() const { return home_ / "Downloads-xdg"; }

 private:
  std::vector<std::string> environment() const;
  std::filesystem::path artifacts_dir() const;

  std::filesystem::path home_;
  std::unique_ptr<TestSite> site_;
  std::unique_ptr<XDisplay> display_;
  std::unique_ptr<WindowManager> window_manager_;
  std::vector<std::unique_ptr<AppProcess>> runs_;
  std::vector<std::string> extra_environment_;
};

// The text of a whole file ("" when it cannot be read).
std::string read_text(const std::filesystem::path& path);

// Whether process `pid` has a file whose path holds `name` mapped (a shared library, say).
bool maps_file(pid_t pid, const std::string& name);

// The processes under `pid` whose name begins with `name` (all of them for ""), at any depth: the
// engine's web and network processes under the program.
std::vector<pid_t> descendants_named(pid_t pid, const std::string& name = "");

}  // namespace tovi::e2e
