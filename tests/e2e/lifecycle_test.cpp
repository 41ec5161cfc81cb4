// The main window's life around the process: the last address kept across a close and a new start,
// and a second launch handed to the running instance.
#include <gtest/gtest.h>

#include <algorithm>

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
