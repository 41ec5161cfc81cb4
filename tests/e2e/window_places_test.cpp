// Where windows are, under a real window manager (openbox): a hidden window comes back where it was
// and at its size, quitting while hidden saves the place it had on screen, a maximized window keeps
// its normal size and place across restarts, hidden or not, and a window never shown saves no place.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <map>
#include <ostream>
#include <thread>

#include "app_test.h"
#include "shell/desktop/window_state_file.h"

namespace tovi::e2e {
namespace {

using shell::desktop::read_window_state_file;
using shell::desktop::WindowStateRecord;

// What the user does to the windows.
enum class Action {
  Nothing,
  TrayHide,
  TrayShow,
  CloseMainWindow,  // the window manager's close button
  SecondLaunch,
  ActivationShortcut,
};

// How the application is ended.
enum class Ending { TrayQuit, Terminate, HangUp };

Geometry saved_placement(const WindowStateRecord& record) {
  return Geometry{static_cast<int>(record.x.value_or(-1)), static_cast<int>(record.y.value_or(-1)),
                  static_cast<int>(record.width.value_or(-1)), static_cast<int>(record.height.value_or(-1))};
}

class WindowPlacesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    start_window_manager();
  }

  std::filesystem::path window_state_file() const { return app_data_dir() / ".window-state.json"; }

  // The main window of `app` once its page has loaded and it is shown.
  std::optional<TopLevel> main_window(AppProcess& app) {
    EXPECT_TRUE(site().wait_for_report("loaded", kStartTimeout)) << "the page never loaded";
    auto window = wait_until_shown(app, kMainTitle, kStartTimeout);
    EXPECT_TRUE(window) << "the main window never showed";
    return window;
  }

  // Has the window manager place the window as asked, as a user's drag and resize would, and waits
  // until it is there.
  bool place(XWindowId window, const Geometry& wanted) {
    display().move_resize(window, wanted);
    return is_placed(window, wanted);
  }

  // Places the window at `normal` (800x600), then maximizes it.
  bool maximize_over(XWindowId window, const Geometry& normal) {
    if (!place(window, normal)) return false;
    // As with a user, who does not maximize within the moment the application takes to see a move,
    // the application has taken in the new size (and place) first.
    if (!site().wait_for_report("size-800x600", kStepTimeout)) {
      ADD_FAILURE() << "the page was not laid out anew";
      return false;
    }
    display().set_maximized(window, true);
    return eventually([&] { return display().maximized(window); }, kStepTimeout);
  }

  bool is_placed(XWindowId window, const Geometry& wanted) {
    Geometry seen;
    const bool there = eventually(
        [&] { return (seen = display().placement(window).value_or(Geometry{})) == wanted; }, kStepTimeout);
    EXPECT_TRUE(there) << "the window is " << seen << ", not " << wanted;
    return there;
  }

  // The placement of every window of `app` on screen now, by title.
  std::map<std::string, Geometry> placements_on_screen(AppProcess& app) {
    std::map<std::string, Geometry> placed;
    for (const auto& window : display().windows_of(app.pid())) {
      if (window.viewable) placed[window.title] = display().placement(window.id).value_or(Geometry{});
    }
    return placed;
  }

  bool none_on_screen(AppProcess& app) {
    return eventually([&] { return placements_on_screen(app).empty(); }, kStepTimeout);
  }

  void perform(Action action, TrayHost& tray, AppProcess& app) {
    switch (action) {
      case Action::Nothing:
        return;
      case Action::TrayHide:
        choose_from_tray(tray, "Hide");
        return;
      case Action::TrayShow:
        choose_from_tray(tray, "Show");
        return;
      case Action::CloseMainWindow: {
        auto window = display().find(app.pid(), kMainTitle);
        ASSERT_TRUE(window);
        display().request_close(window->id);
        return;
      }
      case Action::SecondLaunch: {
        auto& second = launch(Build::CloseToTray);
        EXPECT_EQ(second.wait_exit(kStepTimeout), 0);
        return;
      }
      case Action::ActivationShortcut:
        // The application ignores a trigger within 300 ms of the one before.
        std::this_thread::sleep_until(last_shortcut_ + 400ms);
        display().press_keys({"Control_L", "Shift_L", "F9"});
        last_shortcut_ = std::chrono::steady_clock::now();
        return;
    }
  }

  // Ends `app` as `ending` says; its exit code, if it ended.
  std::optional<int> end(Ending ending, TrayHost& tray, AppProcess& app) {
    if (ending == Ending::TrayQuit) return quit_from_tray(tray, app);
    ::kill(app.pid(), ending == Ending::Terminate ? SIGTERM : SIGHUP);
    return app.wait_exit(kStepTimeout);
  }

  WindowStateRecord saved_main_window() {
    auto states = read_window_state_file(window_state_file());
    EXPECT_TRUE(states.ok()) << states.error();
    if (!states.ok() || !states->count("tovi")) {
      ADD_FAILURE() << "no record of the main window: " << read_text(window_state_file());
      return {};
    }
    return states->at("tovi");
  }

 private:
  std::chrono::steady_clock::time_point last_shortcut_{};
};

// ---- quitting from the tray saves the place the window had on screen ----

struct QuitCase {
  const char* name;
  Build build;
  Action leave;  // what happens to the main window before "Quit"
};

void PrintTo(const QuitCase& quit, std::ostream* out) { *out << quit.name; }

class QuitFromTrayTest : public WindowPlacesTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitFromTrayTest, SavesThePlaceTheMainWindowHadOnScreen) {
  TrayHost tray;
  auto& app = launch(GetParam().build);
  auto window = main_window(app);
  ASSERT_TRUE(window);
  const Geometry placed{222, 111, 700, 500};
  ASSERT_TRUE(place(window->id, placed));

  perform(GetParam().leave, tray, app);
  if (GetParam().leave != Action::Nothing) {
    ASSERT_TRUE(none_on_screen(app)) << "the window stayed on screen";
  }
  ASSERT_EQ(quit_from_tray(tray, app), 0);
  EXPECT_EQ(saved_placement(saved_main_window()), placed) << read_text(window_state_file());
}

INSTANTIATE_TEST_SUITE_P(MainWindow, QuitFromTrayTest,
                         ::testing::Values(QuitCase{"Shown", Build::Standard, Action::Nothing},
                                           QuitCase{"HiddenFromTheTray", Build::Standard, Action::TrayHide},
                                           QuitCase{"ClosedToTheTray", Build::CloseToTray, Action::CloseMainWindow}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// ---- a hidden window is shown again where it was, at its size ----

struct HideShowCase {
  const char* name;
  Build build;
  bool with_popup;  // the page's placed pop-up (left 150, top 160, 300x200) takes part too
  Action hide;
  Action show;
};

void PrintTo(const HideShowCase& hide_show, std::ostream* out) { *out << hide_show.name; }

class HideAndShowTest : public WindowPlacesTest, public ::testing::WithParamInterface<HideShowCase> {};

TEST_P(HideAndShowTest, WindowsComeBackWhereTheyWereAtTheirSize) {
  TrayHost tray;
  const auto& c = GetParam();
  site().serve_at_root(c.with_popup ? "popup.html" : "start.html");
  auto& app = launch(c.build);
  auto window = main_window(app);
  ASSERT_TRUE(window);
  ASSERT_TRUE(place(window->id, Geometry{200, 150, 700, 500}));
  if (c.with_popup) {
    display().click(window->id, 200, 250);  // the middle one of popup.html's three buttons
    ASSERT_EQ(site().wait_for_report("popup-opened", kStepTimeout), "true");
    auto popup = wait_until_shown(app, "about:blank");
    ASSERT_TRUE(popup);
    ASSERT_TRUE(is_placed(popup->id, Geometry{150, 160, 300, 200})) << "the pop-up is not where the page asked";
  }
  const auto before = placements_on_screen(app);

  perform(c.hide, tray, app);
  ASSERT_TRUE(none_on_screen(app)) << "windows stayed on screen";
  perform(c.show, tray, app);

  std::map<std::string, Geometry> after;
  EXPECT_TRUE(eventually([&] { return (after = placements_on_screen(app)) == before; }, kStepTimeout));
  for (const auto& [title, placement] : before) {
    EXPECT_EQ(after.count(title) ? after.at(title) : Geometry{}, placement) << title;
  }
  EXPECT_TRUE(app.running());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, HideAndShowTest,
    ::testing::Values(
        HideShowCase{"TrayHideThenShow", Build::Standard, false, Action::TrayHide, Action::TrayShow},
        HideShowCase{"ClosedToTheTrayThenLaunchedAgain", Build::CloseToTray, false, Action::CloseMainWindow,
                     Action::SecondLaunch},
        HideShowCase{"WithAPopUpToggledByTheShortcut", Build::CloseToTray, true, Action::ActivationShortcut,
                     Action::ActivationShortcut}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// ---- ending right after the window manager moved and resized the window ----

// The signal may be handled before the window has heard of the window manager's change: what is
// saved is one moment's size and place, the new ones or the last ones the window reported, never
// the size of one with the place of the other.
TEST_F(WindowPlacesTest, TerminatedRightAfterAMoveAndResizeSavesOneMomentsSizeAndPlace) {
  const Geometry before{150, 100, 800, 600};
  const Geometry after{420, 260, 640, 480};
  for (const auto gap : {0ms, 0ms, 0ms, 10ms, 30ms}) {
    SCOPED_TRACE(testing::Message() << "SIGTERM " << gap.count() << " ms after the window manager's change");
    std::filesystem::remove_all(app_data_dir());
    site().forget();
    auto& app = launch();
    auto window = main_window(app);
    ASSERT_TRUE(window);
    ASSERT_TRUE(place(window->id, before));
    ASSERT_TRUE(site().wait_for_report("size-800x600", kStepTimeout)) << "the page was not laid out anew";

    display().move_resize(window->id, after);
    std::this_thread::sleep_for(gap);
    ::kill(app.pid(), SIGTERM);
    ASSERT_EQ(app.wait_exit(kStepTimeout), 0);
    const Geometry saved = saved_placement(saved_main_window());
    EXPECT_TRUE(saved == before || saved == after) << "saved " << saved << read_text(window_state_file());
  }
}

// ---- a maximized window keeps its normal size and place ----

TEST_F(WindowPlacesTest, MaximizedWindowKeepsItsNormalSizeAndPlaceAcrossRestarts) {
  const Geometry normal{100, 100, 800, 600};
  {
    auto& first = launch();
    auto window = main_window(first);
    ASSERT_TRUE(window);
    ASSERT_TRUE(maximize_over(window->id, normal));
    display().request_close(window->id);
    ASSERT_EQ(first.wait_exit(kStepTimeout), 0);
    const auto saved = saved_main_window();
    EXPECT_EQ(saved.maximized, true);
    EXPECT_EQ(saved_placement(saved), normal) << read_text(window_state_file());
  }
  {
    site().forget();
    auto& second = launch();
    auto window = main_window(second);
    ASSERT_TRUE(window);
    EXPECT_TRUE(eventually([&] { return display().maximized(window->id); }, kStepTimeout))
        << "not restored maximized";
    display().request_close(window->id);
    ASSERT_EQ(second.wait_exit(kStepTimeout), 0);
    const auto saved = saved_main_window();
    EXPECT_EQ(saved.maximized, true);
    EXPECT_EQ(saved_placement(saved), normal) << "a restart while maximized lost the normal place: "
                                              << read_text(window_state_file());
  }
  site().forget();
  auto& third = launch();
  auto window = main_window(third);
  ASSERT_TRUE(window);
  ASSERT_TRUE(eventually([&] { return display().maximized(window->id); }, kStepTimeout));
  display().set_maximized(window->id, false);
  EXPECT_TRUE(is_placed(window->id, normal)) << "un-maximizing after restarts";
}

// ---- a maximized window hidden and then ended keeps its state and normal geometry ----

struct HiddenMaximizedCase {
  const char* name;
  Build build;
  Action hide;
  Ending ending;
};

void PrintTo(const HiddenMaximizedCase& hidden, std::ostream* out) { *out << hidden.name; }

class HiddenMaximizedTest : public WindowPlacesTest, public ::testing::WithParamInterface<HiddenMaximizedCase> {};

TEST_P(HiddenMaximizedTest, ComesBackMaximizedOverItsNormalGeometry) {
  const auto& c = GetParam();
  const Geometry normal{150, 100, 800, 600};
  {
    TrayHost tray;
    auto& first = launch(c.build);
    auto window = main_window(first);
    ASSERT_TRUE(window);
    ASSERT_TRUE(maximize_over(window->id, normal));
    perform(c.hide, tray, first);
    ASSERT_TRUE(none_on_screen(first)) << "the window stayed on screen";
    ASSERT_EQ(end(c.ending, tray, first), 0);
    const auto saved = saved_main_window();
    EXPECT_EQ(saved.maximized, true) << read_text(window_state_file());
    EXPECT_EQ(saved_placement(saved), normal) << read_text(window_state_file());
  }
  site().forget();
  auto& second = launch(c.build);
  auto window = main_window(second);
  ASSERT_TRUE(window);
  ASSERT_TRUE(eventually([&] { return display().maximized(window->id); }, kStepTimeout)) << "not restored maximized";
  display().set_maximized(window->id, false);
  EXPECT_TRUE(is_placed(window->id, normal)) << "un-maximizing after the restart";
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, HiddenMaximizedTest,
    ::testing::Values(HiddenMaximizedCase{"HiddenFromTheTrayThenQuit", Build::Standard, Action::TrayHide,
                                          Ending::TrayQuit},
                      HiddenMaximizedCase{"HiddenFromTheTrayThenHangUp", Build::Standard, Action::TrayHide,
                                          Ending::HangUp},
                      HiddenMaximizedCase{"ClosedToTheTrayThenTerminated", Build::CloseToTray,
                                          Action::CloseMainWindow, Ending::Terminate}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// ---- one bad value in the state file ----

// Another window's record holds a width no screen has: that value is ignored with one line naming
// it, the main window comes back where its record says, and the next save keeps the other record.
TEST_F(WindowPlacesTest, ABadValueInOneRecordCostsOnlyThatValue) {
  const Geometry kept{300, 200, 700, 500};
  std::filesystem::create_directories(app_data_dir());
  std::ofstream(window_state_file())
      << R"({"tovi":{"width":700,"height":500,"x":300,"y":200,"maximized":false},)"
      << R"("tovi-1":{"width":1e9,"height":300,"x":10,"y":20}})";
  auto& app = launch();
  auto window = main_window(app);
  ASSERT_TRUE(window);
  EXPECT_TRUE(is_placed(window->id, kept)) << "the main window's record was not used";

  ::kill(app.pid(), SIGTERM);
  ASSERT_EQ(app.wait_exit(kStepTimeout), 0);
  const std::string log = app.stderr_text();
  const std::string named = "Ignoring `width` of window \"tovi-1\" in the window state file";
  EXPECT_NE(log.find(named), std::string::npos) << log;
  EXPECT_EQ(log.find(named), log.rfind(named)) << log;
  EXPECT_EQ(saved_placement(saved_main_window()), kept) << read_text(window_state_file());
  auto states = read_window_state_file(window_state_file());
  ASSERT_TRUE(states.ok()) << states.error();
  ASSERT_TRUE(states->count("tovi-1")) << "the other window's record was lost: " << read_text(window_state_file());
  const WindowStateRecord& other = states->at("tovi-1");
  EXPECT_FALSE(other.width.has_value());
  EXPECT_EQ(other.height, 300);
  EXPECT_EQ(other.x, 10);
  EXPECT_EQ(other.y, 20);
}

// ---- a window never shown has no place to save ----

class NeverShownTest : public WindowPlacesTest, public ::testing::WithParamInterface<Ending> {};

// Nothing saved, the next start leaves placing the window to the window manager, as on a first start.
TEST_P(NeverShownTest, SavesNoPlace) {
  TrayHost tray;
  auto& app = launch(Build::StartHidden);
  ASSERT_TRUE(site().wait_for_report("loaded", kStartTimeout)) << "the page never loaded";
  ASSERT_TRUE(none_on_screen(app));
  ASSERT_EQ(end(GetParam(), tray, app), 0);
  const auto saved = saved_main_window();
  EXPECT_FALSE(saved.x || saved.y || saved.width || saved.height) << read_text(window_state_file());
}

INSTANTIATE_TEST_SUITE_P(Endings, NeverShownTest, ::testing::Values(Ending::TrayQuit, Ending::Terminate),
                         [](const auto& case_info) {
                           return std::string(case_info.param == Ending::TrayQuit ? "TrayQuit" : "Terminate");
                         });

}  // namespace
}  // namespace tovi::e2e
