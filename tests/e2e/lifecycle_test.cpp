// The main window's life around the process: the last address kept across a close and a new start,
// and a second launch handed to the running instance.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app_test.h"

namespace tovi::e2e {
namespace {

using LifecycleTest = AppTest;

TEST_F(LifecycleTest, LastAddressIsSavedOnCloseAndOpenedAtTheNextStart) {
  const std::string second_page = TestSite::origin() + "/second.html";
  site().serve_at_root("goto-second.html");
  auto& first = launch();
  ASSERT_EQ(site().wait_for_report("second-loaded", kStartTimeout), second_page);
  auto window = wait_until_shown(first, kMainTitle);
  ASSERT_TRUE(window);

  display().request_close(window->id);
  EXPECT_EQ(first.wait_exit(kStepTimeout), 0) << "closing the only window ends the application";
  EXPECT_EQ(read_text(app_data_dir() / "last-url.txt"), second_page);

  site().forget();
  launch();
  EXPECT_EQ(site().wait_for_report("second-loaded", kStartTimeout), second_page);
  const auto requests = site().requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "/"), 0) << "the configured address was opened";
}

// Temporaries of the state files that a killed run left are cleared at the next start; nothing
// that only looks like one is touched, and a link is not followed.
TEST_F(LifecycleTest, TemporariesLeftByAKilledRunAreClearedAtStart) {
  const auto folder = app_data_dir();
  std::filesystem::create_directories(folder);
  const std::vector<std::string> stale = {"last-url.txt.AbC123", ".window-state.json.Zx9Y8w"};
  const std::vector<std::string> kept = {"last-url.txt.keep", "last-url.txt.ABCDEFG", "notes.txt.ABCDEF"};
  for (const auto& name : stale) std::ofstream(folder / name) << "half a write";
  for (const auto& name : kept) std::ofstream(folder / name) << "not ours";
  std::ofstream(home() / "elsewhere") << "not ours";
  std::filesystem::create_symlink(home() / "elsewhere", folder / ".window-state.json.LnK123");

  auto& app = launch();
  ASSERT_TRUE(wait_until_shown(app, kMainTitle, kStartTimeout));
  auto present = [&](const std::string& name) {
    return std::filesystem::exists(std::filesystem::symlink_status(folder / name));
  };
  EXPECT_TRUE(eventually([&] { return std::none_of(stale.begin(), stale.end(), present); }, kStepTimeout));
  for (const auto& name : kept) EXPECT_TRUE(present(name)) << name;
  EXPECT_TRUE(present(".window-state.json.LnK123"));
  EXPECT_EQ(read_text(home() / "elsewhere"), "not ours");
}

TEST_F(LifecycleTest, SecondLaunchExitsWithZeroAndTheFirstInstanceShowsItsHiddenWindow) {
  // With start_to_tray the main window stays hidden until something asks for it.
  auto& first = launch(Build::StartHidden);
  ASSERT_TRUE(site().wait_for_report("loaded", kStartTimeout));
  // Longer than the 3-second fallback show, which start_to_tray leaves out.
  EXPECT_FALSE(wait_until_shown(first, kMainTitle, 4s)) << "the window showed itself";

  auto& second = launch(Build::StartHidden);
  EXPECT_EQ(second.wait_exit(kStepTimeout), 0);
  EXPECT_TRUE(wait_until_shown(first, kMainTitle)) << "the running instance did not show its window";
  EXPECT_TRUE(first.running());
}

TEST_F(LifecycleTest, SecondLaunchWithMultiWindowOpensAFurtherWindowOfTheConfiguredAddress) {
  auto& first = launch(Build::MultiWindow);
  ASSERT_TRUE(site().wait_for_report("loaded", kStartTimeout));
  ASSERT_TRUE(wait_until_shown(first, kMainTitle));
  site().forget();

  auto& second = launch(Build::MultiWindow);
  EXPECT_EQ(second.wait_exit(kStepTimeout), 0);
  EXPECT_EQ(site().wait_for_report("loaded", kStepTimeout), TestSite::origin() + "/");
  auto shown_main_windows = [&] {
    int shown = 0;
    for (const auto& window : display().windows_of(first.pid())) shown += window.title == kMainTitle && window.viewable;
    return shown;
  };
  EXPECT_TRUE(eventually([&] { return shown_main_windows() == 2; }, kStepTimeout))
      << "windows on screen: " << shown_main_windows();
}

}  // namespace
}  // namespace tovi::e2e
