// Windows the page asks for, and the tray: a blank pop-up becomes a visible window "tovi-1", and the
// tray's menu hides, shows and quits, saving the window state.
#include <gtest/gtest.h>

#include "app_test.h"
#include "shell/gtk/plugins/window_state_file.h"

namespace tovi::e2e {
namespace {

using shell::gtk::read_window_state_file;

class WindowsTest : public AppTest {
 protected:
  std::filesystem::path window_state_file() const { return app_data_dir() / ".window-state.json"; }

  // Whether the window of `app` with this title is on screen now.
  bool on_screen(AppProcess& app, const std::string& title) {
    auto window = display().find(app.pid(), title);
    return window && window->viewable;
  }
};

TEST_F(WindowsTest, BlankWindowOpenOpensAVisibleWindowTovi1) {
  TrayHost tray;  // "Quit" saves every window's state under its label, which is how the label is seen
  site().serve_at_root("popup.html");
  auto& app = launch();
  ASSERT_TRUE(site().wait_for_report("loaded", kStartTimeout));
  auto opener = wait_until_shown(app, kMainTitle);
  ASSERT_TRUE(opener);

  // A real click: pages may only open windows from a user's gesture.
  display().click(opener->id, 200, 200);
  EXPECT_EQ(site().wait_for_report("popup-opened", kStepTimeout), "true");
  EXPECT_TRUE(wait_until_shown(app, "about:blank")) << "no visible window titled after its blank address";
  save_screenshot("popup");

  ASSERT_EQ(quit_from_tray(tray, app), 0);
  auto states = read_window_state_file(window_state_file());
  ASSERT_TRUE(states.ok()) << states.error();
  ASSERT_TRUE(states->count("tovi-1")) << read_text(window_state_file());
  EXPECT_EQ(states->at("tovi-1").visible, true);
  EXPECT_EQ(states->size(), 2u) << read_text(window_state_file());
}

TEST_F(WindowsTest, TrayMenuHidesShowsAndQuitsWithZeroSavingTheWindowState) {
  TrayHost tray;
  auto& app = launch();
  ASSERT_TRUE(wait_until_shown(app, kMainTitle, kStartTimeout));
  auto item = tray.wait_for_item_with("Quit", kStepTimeout);
  ASSERT_TRUE(item) << "no tray icon with a menu registered";

  std::map<std::string, int> entries;
  std::vector<std::string> labels;
  for (const auto& entry : tray.menu(*item).value_or(std::vector<TrayMenuEntry>{})) {
    labels.push_back(entry.label);
    entries[entry.label] = entry.id;
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Hide", "Show", "Quit"}));
  // The shell's own menu-less icon was removed at start: only the application's icon answers.
  int alive = 0;
  for (const auto& registered : tray.items()) alive += tray.menu(registered).has_value();
  EXPECT_EQ(alive, 1);

  ASSERT_TRUE(tray.click(*item, entries["Hide"]));
  EXPECT_TRUE(eventually([&] { return !on_screen(app, kMainTitle); }, kStepTimeout)) << "Hide left it shown";
  ASSERT_TRUE(tray.click(*item, entries["Show"]));
  EXPECT_TRUE(wait_until_shown(app, kMainTitle)) << "Show left it hidden";

  EXPECT_EQ(quit_from_tray(tray, app), 0);
  auto states = read_window_state_file(window_state_file());
  ASSERT_TRUE(states.ok()) << states.error();
  ASSERT_TRUE(states->count("tovi")) << read_text(window_state_file());
  const auto& main = states->at("tovi");
  EXPECT_EQ(main.visible, true);
  EXPECT_EQ(main.width, 1000.0);
  EXPECT_EQ(main.height, 720.0);
  EXPECT_EQ(main.maximized, false);
  EXPECT_EQ(main.decorated, true);
  EXPECT_EQ(main.fullscreen, std::nullopt) << "Quit without the fullscreen setting leaves it out";
}

}  // namespace
}  // namespace tovi::e2e
