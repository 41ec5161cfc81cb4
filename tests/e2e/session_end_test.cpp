// Closing the terminal the program runs in, under a real window manager: the kernel's hang-up and
// the shell's forwarded signal arrive milliseconds apart, and the window's place and the last
// address are saved all the same.
#include <gtest/gtest.h>
#include <signal.h>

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
};

TEST_F(SessionEndTest, HangUpThenTerminateMillisecondsApartSavesTheStateAndTheAddress) {
  const std::string second_page = TestSite::origin() + "/second.html";
  site().serve_at_root("goto-second.html");
  for (const auto gap : {5ms, 10ms, 20ms}) {
    SCOPED_TRACE(testing::Message() << gap.count() << " ms apart");
    std::filesystem::remove_all(app_data_dir());
    site().forget();
    auto& app = launch();
    ASSERT_EQ(site().wait_for_report("second-loaded", kStartTimeout), second_page);
    auto window = wait_until_shown(app, kMainTitle);
    ASSERT_TRUE(window);
    const Geometry placed{222, 111, 700, 500};
    display().move_resize(window->id, placed);
    ASSERT_TRUE(eventually([&] { return display().placement(window->id) == placed; }, kStepTimeout));

    ::kill(app.pid(), SIGHUP);
    std::this_thread::sleep_for(gap);
    ::kill(app.pid(), SIGTERM);
    // The second signal may come once all is saved, and then ends the process at once.
    const auto code = app.wait_exit(kStepTimeout);
    ASSERT_TRUE(code) << "still running";
    EXPECT_TRUE(*code == 0 || *code == 128 + SIGTERM) << "ended with " << *code;
    EXPECT_EQ(read_text(app_data_dir() / "last-url.txt"), second_page);
    auto states = shell::desktop::read_window_state_file(app_data_dir() / ".window-state.json");
    ASSERT_TRUE(states.ok()) << states.error();
    ASSERT_TRUE(states->count("tovi"));
    EXPECT_EQ(states->at("tovi").x, 222);
    EXPECT_EQ(states->at("tovi").y, 111);
  }
}

}  // namespace
}  // namespace tovi::e2e
