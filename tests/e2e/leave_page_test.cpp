// A page with unsaved work (a beforeunload handler), under a real window manager: the user's close
// of its window asks the page first, through the engine's leave-page dialog drawn over the page;
// quitting from the tray or by a signal ends at once without asking.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "app_test.h"

namespace tovi::e2e {
namespace {

constexpr std::uint32_t kPageBackground = 0x1f6feb;

class LeavePageTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    start_window_manager();
    site().serve_at_root("leave-guard.html");
  }

  // The main window of `app` once the user has used its page (browsers ask only then).
  std::optional<TopLevel> used_page(AppProcess& app) {
    if (!site().wait_for_report("loaded", kStartTimeout)) return std::nullopt;
    auto window = wait_until_shown(app, kMainTitle, kStartTimeout);
    if (!window) return std::nullopt;
    display().click(window->id, 100, 100);
    if (!site().wait_for_report("used", kStepTimeout)) return std::nullopt;
    return window;
  }

  bool dialog_shown(const TopLevel& window, bool shown) {
    return eventually([&] { return (display().pixel(window.id, 500, 360) != kPageBackground) == shown; },
                      kStepTimeout);
  }
};

TEST_F(LeavePageTest, AUserCloseAsksThePageAndClosesOnlyWhenTheUserLeaves) {
  auto& app = launch();
  auto window = used_page(app);
  ASSERT_TRUE(window);

  display().request_close(window->id);
  ASSERT_TRUE(dialog_shown(*window, true)) << "the page was not asked";
  EXPECT_TRUE(app.running()) << "the window closed without asking the page";
  display().press_keys({"Escape"});  // stay on the page
  ASSERT_TRUE(dialog_shown(*window, false));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(app.running()) << "staying on the page closed it all the same";
  EXPECT_TRUE(display().find(app.pid(), kMainTitle));

  display().request_close(window->id);
  ASSERT_TRUE(dialog_shown(*window, true)) << "the page was not asked again";
  display().press_keys({"Return"});  // leave the page
  EXPECT_EQ(app.wait_exit(kStepTimeout), 0) << "leaving the page did not close its window";
}

struct QuitCase {
  const char* name;
  int signal;  // 0: the tray's Quit
};

class QuitWithoutAskingTest : public LeavePageTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitWithoutAskingTest, EndsAtOnce) {
  TrayHost tray;
  auto& app = launch();
  ASSERT_TRUE(used_page(app));
  if (GetParam().signal == 0) {
    EXPECT_EQ(quit_from_tray(tray, app), 0);
  } else {
    ::kill(app.pid(), GetParam().signal);
    EXPECT_EQ(app.wait_exit(kStepTimeout), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitWithoutAskingTest,
                         ::testing::Values(QuitCase{"TrayQuit", 0}, QuitCase{"Terminate", SIGTERM}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace tovi::e2e
