// Windows the page asks for, and the tray: a blank pop-up becomes a visible window "tovi-1" placed
// as asked and gone when it closes itself, links for a new window open windows of the application,
// the drag strip leaves clicks to the page, and the tray's menu hides, shows and quits, saving the
// window state.
#include <gtest/gtest.h>

#include <thread>

#include "app_test.h"
#include "shell/desktop/window_state_file.h"

namespace tovi::e2e {
namespace {

using shell::desktop::read_window_state_file;

class WindowsTest : public AppTest {
 protected:
  std::filesystem::path window_state_file() const { return app_data_dir() / ".window-state.json"; }

  // Clicks the button of popup.html (in the main window of `app`) that opens the pop-up `kind`:
  // a real click, since pages may only open windows from a user's gesture. True once the page says
  // it opened one.
  enum class Popup { Blank, Placed, Closing };
  bool open_popup(AppProcess& app, Popup kind) {
    if (!site().wait_for_report("loaded", kStartTimeout)) return false;
    auto opener = wait_until_shown(app, kMainTitle);
    if (!opener) return false;
    // The page's three buttons stack from the top of the 720-pixel window.
    display().click(opener->id, 200, 120 + 240 * static_cast<int>(kind));
    return site().wait_for_report("popup-opened", kStepTimeout) == "true";
  }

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
  ASSERT_TRUE(open_popup(app, Popup::Blank));
  EXPECT_TRUE(wait_until_shown(app, "about:blank")) << "no visible window titled after its blank address";
  save_screenshot("popup");

  ASSERT_EQ(quit_from_tray(tray, app), 0);
  auto states = read_window_state_file(window_state_file());
  ASSERT_TRUE(states.ok()) << states.error();
  ASSERT_TRUE(states->count("tovi-1")) << read_text(window_state_file());
  EXPECT_EQ(states->at("tovi-1").visible, true);
  EXPECT_EQ(states->size(), 2u) << read_text(window_state_file());
}

TEST_F(WindowsTest, PopUpThatClosesItselfGoesAway) {
  site().serve_at_root("popup.html");
  auto& app = launch();
  ASSERT_TRUE(open_popup(app, Popup::Closing));
  EXPECT_TRUE(wait_until_shown(app, "about:blank")) << "the pop-up never showed";
  EXPECT_EQ(site().wait_for_report("popup-closed", kStepTimeout), "true") << "the opener never saw it closed";
  EXPECT_TRUE(eventually([&] { return !on_screen(app, "about:blank"); }, kStepTimeout))
      << "the pop-up stayed on screen after it closed itself";
  EXPECT_TRUE(on_screen(app, kMainTitle));
  EXPECT_TRUE(app.running());
}

TEST_F(WindowsTest, PopUpOpensWhereAndAsLargeAsThePageAsked) {
  site().serve_at_root("popup.html");
  auto& app = launch();
  ASSERT_TRUE(open_popup(app, Popup::Placed));
  auto popup = wait_until_shown(app, "about:blank");
  ASSERT_TRUE(popup);
  // left=150,top=160,width=300,height=200; without a window manager nothing else moves it.
  const Geometry asked{150, 160, 300, 200};
  Geometry seen;
  EXPECT_TRUE(eventually([&] { return (seen = display().geometry(popup->id).value_or(Geometry{})) == asked; },
                         kStepTimeout))
      << "pop-up at " << seen.x << "," << seen.y << " size " << seen.width << "x" << seen.height;
}

// With new_window on, internal links that ask for a new window get a window of the application
// (titled after the address's host) instead of a dead click or a navigation of the main window.
TEST_F(WindowsTest, InternalLinksForANewWindowOpenApplicationWindowsWhenNewWindowIsOn) {
  site().serve_at_root("links.html");
  auto& app = launch(Build::NewWindow);
  ASSERT_TRUE(site().wait_for_report("loaded", kStartTimeout));
  auto main = wait_until_shown(app, kMainTitle);
  ASSERT_TRUE(main);

  struct Case {
    const char* name;
    int y;  // the target link fills the upper half, the plain one the lower half
    Held held;
    const char* from;
  };
  const Case cases[] = {{"target _blank", 150, Held::Nothing, "blank"},
                        {"Ctrl-click", 550, Held::Control, "modified"},
                        {"Shift-click", 550, Held::Shift, "modified"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site().forget();
    display().click(main->id, 300, c.y, c.held);
    EXPECT_EQ(site().wait_for_report("second-loaded", kStepTimeout),
              TestSite::origin() + "/second.html?from=" + c.from);
    auto opened = wait_until_shown(app, "127.0.0.1");
    EXPECT_TRUE(opened) << "no window of the application titled after the host";
    // Out of the way of the next click (it opened over the main window).
    if (opened) display().request_close(opened->id);
    EXPECT_TRUE(eventually([&] { return !on_screen(app, "127.0.0.1"); }, kStepTimeout));
  }
  EXPECT_TRUE(on_screen(app, kMainTitle));
}

// Without a window manager GTK moves a window itself, until the next button release: a move begun
// after the press is over would take the user's next click.
TEST_F(WindowsTest, ClickOnTheDragStripLeavesTheNextDoubleClickToThePage) {
  site().serve_at_root("drag-strip.html");
  auto& app = launch();
  ASSERT_TRUE(site().wait_for_report("loaded", kStartTimeout));
  auto main = wait_until_shown(app, kMainTitle);
  ASSERT_TRUE(main);

  display().click(main->id, 300, 50);
  ASSERT_EQ(site().wait_for_report("strip-pressed", kStepTimeout), "true");
  // The page's request to move the window reaches the application after the button is up.
  std::this_thread::sleep_for(1s);
  display().double_click(main->id, 300, 400);
  EXPECT_EQ(site().wait_for_report("double-click", 5s), "true") << "the double click never reached the page";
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
