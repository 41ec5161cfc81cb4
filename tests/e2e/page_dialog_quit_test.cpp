// Quitting, from the tray or by a termination signal, while the page has a dialog open (print, file
// chooser, alert, confirm, prompt), under a real window manager: the process ends at once with exit
// code 0 after saving the window state and the last address, whatever loop the dialog runs.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <thread>

#include "app_test.h"
#include "shell/desktop/window_state_file.h"

namespace tovi::e2e {
namespace {

struct DialogCase {
  const char* name;
  int button;            // which of dialogs.html's five stacked buttons opens it
  bool own_window;       // a window of its own, else drawn over the page
};

void PrintTo(const DialogCase& dialog, std::ostream* out) { *out << dialog.name; }

class PageDialogTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    start_window_manager();
  }

  // Opens the dialog of the case in the main window of `app`; true once it is on screen.
  bool open_dialog(AppProcess& app, const DialogCase& dialog) {
    if (!site().wait_for_report("loaded", kStartTimeout)) return false;
    auto main = wait_until_shown(app, kMainTitle, kStartTimeout);
    if (!main) return false;
    // The page's five buttons stack from the top of the 720-pixel window.
    display().click(main->id, 500, 72 + 144 * dialog.button);
    if (site().wait_for_report("dialog-opening", kStepTimeout) != dialog.name) return false;
    if (dialog.own_window) {
      return eventually(
          [&] {
            for (const auto& window : display().windows_of(app.pid())) {
              if (window.viewable && window.title != kMainTitle) return true;
            }
            return false;
          },
          kStepTimeout);
    }
    // The page is plain now; the dialog is drawn over its middle.
    constexpr std::uint32_t kPageBackground = 0x1f6feb;
    auto middle = [&] { return display().pixel(main->id, 500, 360); };
    return eventually([&] { return middle() == kPageBackground; }, kStepTimeout) &&
           eventually([&] { return middle() != kPageBackground; }, kStepTimeout);
  }
};

class PageDialogQuitTest : public PageDialogTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(PageDialogQuitTest, TrayQuitEndsTheProcessWithZeroAndSaves) {
  TrayHost tray;
  site().serve_at_root("dialogs.html");
  auto& app = launch();
  ASSERT_TRUE(open_dialog(app, GetParam())) << "the dialog never showed";
  save_screenshot("dialog-open");

  EXPECT_EQ(quit_from_tray(tray, app), 0) << "still running with the dialog open";
  auto states = shell::desktop::read_window_state_file(app_data_dir() / ".window-state.json");
  ASSERT_TRUE(states.ok()) << states.error();
  EXPECT_TRUE(states->count("tovi"));
  EXPECT_EQ(read_text(app_data_dir() / "last-url.txt"), TestSite::origin() + "/");
}

// The session's signal takes the same way out as the tray's Quit, from whatever loop the dialog runs.
TEST_P(PageDialogQuitTest, TerminationSignalEndsTheProcessWithZeroAndSaves) {
  site().serve_at_root("dialogs.html");
  auto& app = launch();
  ASSERT_TRUE(open_dialog(app, GetParam())) << "the dialog never showed";

  ::kill(app.pid(), SIGTERM);
  EXPECT_EQ(app.wait_exit(kStepTimeout), 0) << "still running with the dialog open";
  auto states = shell::desktop::read_window_state_file(app_data_dir() / ".window-state.json");
  ASSERT_TRUE(states.ok()) << states.error();
  EXPECT_TRUE(states->count("tovi"));
  EXPECT_EQ(read_text(app_data_dir() / "last-url.txt"), TestSite::origin() + "/");
}

INSTANTIATE_TEST_SUITE_P(Dialogs, PageDialogQuitTest,
                         ::testing::Values(DialogCase{"print", 0, true}, DialogCase{"alert", 1, false},
                                           DialogCase{"confirm", 2, false}, DialogCase{"prompt", 3, false},
                                           DialogCase{"file", 4, true}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// What reaches the application while the print dialog is open is still served: a second launch is
// handed over, the activation shortcut hides and shows the window; and Quit still ends it.
TEST_F(PageDialogTest, LaunchAndShortcutWhileThePrintDialogIsOpenAreServedAndQuitEnds) {
  TrayHost tray;
  site().serve_at_root("dialogs.html");
  auto& app = launch(Build::CloseToTray);
  ASSERT_TRUE(open_dialog(app, DialogCase{"print", 0, true})) << "the dialog never showed";

  auto& second = launch(Build::CloseToTray);
  EXPECT_EQ(second.wait_exit(kStepTimeout), 0) << "the second launch was not handed over";
  auto main_on_screen = [&] { return display().find(app.pid(), kMainTitle).value_or(TopLevel{}).viewable; };
  display().press_keys({"Control_L", "Shift_L", "F9"});
  EXPECT_TRUE(eventually([&] { return !main_on_screen(); }, kStepTimeout)) << "the shortcut did not hide it";
  // The application ignores a trigger within 300 ms of the one before.
  std::this_thread::sleep_for(400ms);
  display().press_keys({"Control_L", "Shift_L", "F9"});
  EXPECT_TRUE(eventually(main_on_screen, kStepTimeout)) << "the shortcut did not show it again";

  EXPECT_EQ(quit_from_tray(tray, app), 0) << "still running with the dialog open";
  EXPECT_EQ(read_text(app_data_dir() / "last-url.txt"), TestSite::origin() + "/");
}

}  // namespace
}  // namespace tovi::e2e
