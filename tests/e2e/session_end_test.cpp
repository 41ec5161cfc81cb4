// Closing the terminal the program runs in, under a real window manager: the kernel's hang-up and
// the shell's forwarded signal arrive milliseconds apart, the hang-up reaches the engine's own
// processes too, and the window's place and the last address are saved all the same.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

#include "app_test.h"
#include "shell/desktop/window_state_file.h"

namespace tovi::e2e {
namespace {

class SessionEndTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    start_window_manager();
  }

  static std::string second_page() { return TestSite::origin() + "/second.html"; }

  // A fresh run on the second page, its main window placed at `placed()`.
  AppProcess* start() {
    std::filesystem::remove_all(app_data_dir());
    site().forget();
    site().serve_at_root("goto-second.html");
    auto& app = launch();
    EXPECT_EQ(site().wait_for_report("second-loaded", kStartTimeout), second_page());
    auto window = wait_until_shown(app, kMainTitle);
    if (!window) {
      ADD_FAILURE() << "the main window never showed";
      return nullptr;
    }
    display().move_resize(window->id, placed());
    if (!eventually([&] { return display().placement(window->id) == placed(); }, kStepTimeout)) {
      ADD_FAILURE() << "the window manager did not place the window";
      return nullptr;
    }
    return &app;
  }
  static Geometry placed() { return {222, 111, 700, 500}; }

  // The state and the address the run saved on its way out.
  void expect_saved() {
    EXPECT_EQ(read_text(app_data_dir() / "last-url.txt"), second_page());
    auto states = shell::desktop::read_window_state_file(app_data_dir() / ".window-state.json");
    ASSERT_TRUE(states.ok()) << states.error();
    ASSERT_TRUE(states->count("tovi")) << "no record of the main window";
    EXPECT_EQ(states->at("tovi").x, placed().x);
    EXPECT_EQ(states->at("tovi").y, placed().y);
  }
};

struct TwoSignals {
  int first;
  int second;
  std::chrono::milliseconds gap;
  friend void PrintTo(const TwoSignals& s, std::ostream* out) {
    *out << strsignal(s.first) << " then " << strsignal(s.second) << ", " << s.gap.count() << " ms apart";
  }
};

class TwoSignalsTest : public SessionEndTest, public ::testing::WithParamInterface<TwoSignals> {};

// The second signal waits for the save (or, once all is saved, ends the process at once).
TEST_P(TwoSignalsTest, SaveTheStateAndTheAddress) {
  const auto& c = GetParam();
  auto* app = start();
  ASSERT_TRUE(app);
  ::kill(app->pid(), c.first);
  std::this_thread::sleep_for(c.gap);
  ::kill(app->pid(), c.second);
  const auto code = app->wait_exit(kStepTimeout);
  ASSERT_TRUE(code) << "still running";
  EXPECT_TRUE(*code == 0 || *code == 128 + c.second) << "ended with " << *code;
  expect_saved();
}

INSTANTIATE_TEST_SUITE_P(
    ClosedTerminal, TwoSignalsTest,
    ::testing::Values(
        // The terminal's hang-up, then the shell's forwarded one (SIGTERM, or the same signal).
        TwoSignals{SIGHUP, SIGTERM, 5ms}, TwoSignals{SIGHUP, SIGTERM, 10ms}, TwoSignals{SIGHUP, SIGTERM, 20ms},
        TwoSignals{SIGHUP, SIGHUP, 5ms}),
    [](const auto& case_info) {
      const TwoSignals& c = case_info.param;
      return std::string(sigabbrev_np(c.first)) + "Then" + sigabbrev_np(c.second) + std::to_string(c.gap.count()) +
             "msApart";
    });

// A closing terminal hangs up the whole process group: the engine's web and network processes end
// first, and the program's own hang-up may come a moment later. That end is the session's, not a
// crash: nothing says so, nothing is loaded again, and the exit saves as always.
TEST_F(SessionEndTest, EngineProcessesHungUpAMomentBeforeTheProgramAreNoCrash) {
  for (const auto gap : {20ms, 50ms, 100ms}) {
    SCOPED_TRACE(testing::Message() << "the program's hang-up " << gap.count() << " ms after its engine's");
    auto* app = start();
    ASSERT_TRUE(app);
    const auto engine = descendants_named(app->pid());
    ASSERT_FALSE(engine.empty()) << "no engine process under the program";
    for (const pid_t process : engine) ::kill(process, SIGHUP);
    std::this_thread::sleep_for(gap);
    ::kill(app->pid(), SIGHUP);
    ASSERT_EQ(app->wait_exit(kStepTimeout), 0);
    expect_saved();
    const std::string log = app->stderr_text();
    EXPECT_EQ(log.find("ended (it crashed)"), std::string::npos) << log;
    EXPECT_EQ(log.find("loading the page again"), std::string::npos) << log;
    const auto seen = site().requests();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "/second.html"), 1) << "the page was loaded again";
  }
}

}  // namespace
}  // namespace tovi::e2e
