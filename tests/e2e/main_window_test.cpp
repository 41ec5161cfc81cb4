// The main window of the real application: shown once its first page has loaded, the page object
// and the configuration script in the page, commands answering through the bridge, and pages of a
// foreign origin refused.
#include <gtest/gtest.h>

#include "app_test.h"

namespace tovi::e2e {
namespace {

using MainWindowTest = AppTest;

TEST_F(MainWindowTest, IsShownAfterItsFirstLoadAndRendersThePage) {
  auto& app = launch();

  // The page sees its window as the engine does: not on screen while it loads.
  EXPECT_EQ(site().wait_for_report("visibility-before-load", kStartTimeout), "hidden")
      << "the main window was on screen before its page had loaded";
  auto loaded = site().wait_for_report("loaded", kStartTimeout);
  ASSERT_TRUE(loaded) << "the start page never finished loading";
  EXPECT_EQ(*loaded, TestSite::origin() + "/");
  auto window = wait_until_shown(app, kMainTitle);
  ASSERT_TRUE(window) << "the main window was not shown after its first load";

  // The page's own background, painted into the window (not a blank or an error page).
  constexpr std::uint32_t kPageBackground = 0x1f6feb;
  EXPECT_TRUE(eventually([&] { return display().pixel(window->id, 10, 300) == kPageBackground; }, kStepTimeout))
      << std::hex << "pixel is 0x" << display().pixel(window->id, 10, 300);
  save_screenshot("main-window");
}

TEST_F(MainWindowTest, IsHiddenUntilShownAfterThreeSecondsWhenItsPageIsStillLoading) {
  site().serve_at_root("held.html");
  const auto launched = std::chrono::steady_clock::now();
  auto& app = launch();

  // The page cannot finish loading (its image is held), so only the fallback may show the window,
  // three seconds after the start at the earliest. Watched from the launch on, so an earlier show
  // would be seen.
  std::optional<TopLevel> shown;
  ASSERT_TRUE(eventually(
      [&] {
        shown = display().find(app.pid(), kMainTitle);
        return shown && shown->viewable;
      },
      kStartTimeout, 10ms))
      << "the fallback did not show the window";
  EXPECT_GE(std::chrono::steady_clock::now() - launched, 3s) << "the window was shown before its page loaded";
  EXPECT_FALSE(site().wait_for_report("loaded", 0ms)) << "the page was not held";

  site().release_held();
  EXPECT_TRUE(site().wait_for_report("loaded", kStepTimeout));
  EXPECT_TRUE(display().find(app.pid(), kMainTitle).value_or(TopLevel{}).viewable);
}

TEST_F(MainWindowTest, WhileHiddenItsPageIsLaidOutAtTheWindowSize) {
  // Started to the tray, the window stays hidden; its page is laid out at the window's size all the
  // same (not at 0x0 and again once shown), so that a show only has to paint.
  site().serve_at_root("held.html");
  auto& app = launch(Build::StartHidden);

  EXPECT_EQ(site().wait_for_report("before-load", kStartTimeout), "hidden 1000x720");
  EXPECT_FALSE(display().find(app.pid(), kMainTitle).value_or(TopLevel{}).viewable);
}

TEST_F(MainWindowTest, PageSeesThePageObjectAndItsConfigurationAndCommandsAnswer) {
  launch();

  EXPECT_EQ(site().wait_for_report("page-object", kStartTimeout), "true");
  EXPECT_EQ(site().wait_for_report("config-url", kStepTimeout), TestSite::origin() + "/");
  // One of the application's commands and one of the shell's window commands, both granted.
  EXPECT_EQ(site().wait_for_report("app-command", kStepTimeout), "resolved null");
  EXPECT_EQ(site().wait_for_report("window-command", kStepTimeout), "resolved false");
  // Names no command has are refused by the permission tables before anything runs.
  EXPECT_EQ(site().wait_for_report("unknown-commands", kStepTimeout),
            "rejected Command Set_Zoom not allowed by ACL; rejected Command unknown not allowed by ACL; "
            "rejected Command plugin:notification|send_notification not allowed by ACL");
}

TEST_F(MainWindowTest, ForeignOriginIsRefusedEveryCommand) {
  site().serve_at_root("to-foreign.html");
  launch();

  EXPECT_EQ(site().wait_for_report("foreign-page-object", kStartTimeout), "true");
  EXPECT_EQ(site().wait_for_report("foreign-app-command", kStepTimeout),
            "rejected Command clear_dock_badge not allowed by ACL");
  EXPECT_EQ(site().wait_for_report("foreign-window-command", kStepTimeout),
            "rejected Command plugin:window|is_fullscreen not allowed by ACL");
}

}  // namespace
}  // namespace tovi::e2e
