// A page with unsaved work (a beforeunload handler), under a real window manager: the user's close
// of its window asks the page first, and the leave-page question comes however slow the page's web
// process is to answer; only "Leave" closes. Quitting from the tray or by a signal ends at once
// without asking.
#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>
#include <thread>
#include <vector>

#include "app_test.h"
#include "shell/desktop/window_state_file.h"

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

  // Whether the question comes to cover the middle of the page (or goes again), the window still
  // being there.
  bool dialog_shown(const TopLevel& window, bool shown) {
    constexpr std::uint32_t kNoWindow = 0xffffffffu;
    return eventually(
        [&] {
          const std::uint32_t middle = display().pixel(window.id, 500, 360);
          return middle != kNoWindow && (middle != kPageBackground) == shown;
        },
        kStepTimeout);
  }

  // Stops the page's web processes (SIGSTOP), as a long script task or a loaded machine holds
  // them, or lets them go on again.
  void hold_page(AppProcess& app) {
    held_ = descendants_named(app.pid(), "WebKitWebProces");
    ASSERT_FALSE(held_.empty()) << "no web process under the program";
    for (const pid_t process : held_) ::kill(process, SIGSTOP);
  }
  void release_page() {
    for (const pid_t process : held_) ::kill(process, SIGCONT);
    held_.clear();
  }

  // Whether the page still holds its draft of `clicks` clicks: one more counts on from there.
  bool draft_kept(const TopLevel& window, int clicks) {
    display().click(window.id, 100, 100);
    return site().wait_for_report("click-" + std::to_string(clicks + 1), kStepTimeout).has_value();
  }

  // Expects `app` to end with 0, having saved the main window and the page's address.
  void expect_saved_on_exit(AppProcess& app) {
    EXPECT_EQ(app.wait_exit(kStepTimeout), 0) << "still running";
    auto states = shell::desktop::read_window_state_file(app_data_dir() / ".window-state.json");
    ASSERT_TRUE(states.ok()) << states.error();
    EXPECT_TRUE(states->count("tovi"));
    EXPECT_EQ(read_text(app_data_dir() / "last-url.txt"), TestSite::origin() + "/");
  }

 private:
  std::vector<pid_t> held_;
};

// ---- the user's close asks the page, however slow its web process is to answer ----

// When the page's web process is held for a moment (0.3 s): not at all, while the close is asked
// for, or while the user's answer goes back to the page.
enum class PageHeld { Never, AroundTheClose, AroundTheAnswer };

// How the user stays: Escape, or the question's own close button (the window manager's).
enum class Stay { Escape, CloseTheQuestion };

struct UserCloseCase {
  const char* name;
  PageHeld held;
  Stay stay = Stay::Escape;
};

void PrintTo(const UserCloseCase& close, std::ostream* out) { *out << close.name; }

class UserCloseTest : public LeavePageTest, public ::testing::WithParamInterface<UserCloseCase> {};

TEST_P(UserCloseTest, AsksThePageStayKeepsAllAndOnlyLeaveCloses) {
  const PageHeld held = GetParam().held;
  auto& app = launch();
  auto window = used_page(app);
  ASSERT_TRUE(window);

  if (held == PageHeld::AroundTheClose) hold_page(app);
  display().request_close(window->id);
  if (held == PageHeld::AroundTheClose) {
    std::this_thread::sleep_for(300ms);
    release_page();
  }
  ASSERT_TRUE(dialog_shown(*window, true)) << "the page was not asked";
  EXPECT_TRUE(app.running()) << "the window closed without asking the page";

  if (held == PageHeld::AroundTheAnswer) hold_page(app);
  if (GetParam().stay == Stay::Escape) {
    display().press_keys({"Escape"});
  } else {
    // The window manager may list the question's window a moment after it is drawn.
    std::optional<TopLevel> question;
    ASSERT_TRUE(eventually(
        [&] {
          for (const auto& other : display().windows_of(app.pid())) {
            if (other.viewable && other.id != window->id) question = other;
          }
          return question.has_value();
        },
        kStepTimeout))
        << "the question has no window of its own";
    display().request_close(question->id);
  }
  if (held == PageHeld::AroundTheAnswer) {
    std::this_thread::sleep_for(300ms);
    release_page();
  }
  ASSERT_TRUE(dialog_shown(*window, false)) << "the question stayed, or the window closed";
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(app.running()) << "staying on the page closed it all the same";
  EXPECT_TRUE(draft_kept(*window, 1)) << "the page lost its draft";

  display().request_close(window->id);
  ASSERT_TRUE(dialog_shown(*window, true)) << "the page was not asked again";
  display().press_keys({"Return"});  // leave the page
  expect_saved_on_exit(app);
}

INSTANTIATE_TEST_SUITE_P(Closes, UserCloseTest,
                         ::testing::Values(UserCloseCase{"PageNotHeld", PageHeld::Never},
                                           UserCloseCase{"PageHeldAroundTheClose", PageHeld::AroundTheClose},
                                           UserCloseCase{"PageHeldAroundTheAnswer", PageHeld::AroundTheAnswer},
                                           UserCloseCase{"QuestionClosed", PageHeld::Never, Stay::CloseTheQuestion}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// "Stay" answers one close only: when the page later closes its own window (window.close()), the
// application's close rule saves the window as it is then.
TEST_F(LeavePageTest, AfterStayingThePagesOwnCloseSavesTheWindowWhereItIsThen) {
  auto& app = launch();
  auto window = used_page(app);
  ASSERT_TRUE(window);
  display().request_close(window->id);
  ASSERT_TRUE(dialog_shown(*window, true)) << "the page was not asked";
  display().press_keys({"Escape"});  // stay on the page
  ASSERT_TRUE(dialog_shown(*window, false));

  const Geometry moved{180, 140, 700, 500};
  display().move_resize(window->id, moved);
  ASSERT_TRUE(eventually([&] { return display().placement(window->id) == moved; }, kStepTimeout));
  ASSERT_TRUE(draft_kept(*window, 1));  // the click also puts the keys back in the page
  display().press_keys({"c"});          // the draft sent, the page closes its window

  EXPECT_EQ(app.wait_exit(kStepTimeout), 0) << "the page could not close its window";
  auto states = shell::desktop::read_window_state_file(app_data_dir() / ".window-state.json");
  ASSERT_TRUE(states.ok()) << states.error();
  ASSERT_TRUE(states->count("tovi"));
  const auto& saved = states->at("tovi");
  const Geometry saved_place{static_cast<int>(saved.x.value_or(-1)), static_cast<int>(saved.y.value_or(-1)),
                             static_cast<int>(saved.width.value_or(-1)), static_cast<int>(saved.height.value_or(-1))};
  EXPECT_EQ(saved_place, moved) << "not saved as the window was when the page closed it";
}

// A page that stops answering altogether does not keep its window: it closes after five seconds.
TEST_F(LeavePageTest, APageThatNeverAnswersIsClosedAfterFiveSeconds) {
  auto& app = launch();
  auto window = used_page(app);
  ASSERT_TRUE(window);
  hold_page(app);
  display().request_close(window->id);
  EXPECT_FALSE(app.wait_exit(3s)) << "closed without waiting for the page";
  expect_saved_on_exit(app);
  EXPECT_NE(app.stderr_text().find("[Tovi] The page of window tovi did not answer the close within 5 seconds"),
            std::string::npos)
      << app.stderr_text();
}

// ---- quitting never asks, also while the question is open ----

struct QuitCase {
  const char* name;
  int signal;          // 0: the tray's Quit
  bool while_asking;   // the user's close has the question on screen
};

class QuitWithoutAskingTest : public LeavePageTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitWithoutAskingTest, EndsAtOnceAndSaves) {
  TrayHost tray;
  auto& app = launch();
  auto window = used_page(app);
  ASSERT_TRUE(window);
  if (GetParam().while_asking) {
    display().request_close(window->id);
    ASSERT_TRUE(dialog_shown(*window, true)) << "the page was not asked";
  }
  if (GetParam().signal == 0) {
    EXPECT_EQ(quit_from_tray(tray, app), 0);
  } else {
    ::kill(app.pid(), GetParam().signal);
  }
  expect_saved_on_exit(app);
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitWithoutAskingTest,
                         ::testing::Values(QuitCase{"TrayQuit", 0, false}, QuitCase{"Terminate", SIGTERM, false},
                                           QuitCase{"TrayQuitWhileAsking", 0, true},
                                           QuitCase{"TerminateWhileAsking", SIGTERM, true}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace tovi::e2e
