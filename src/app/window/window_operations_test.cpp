#include "app/window/window_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/state/multi_window_state.h"
#include "app/window/main_page_load.h"
#include "app/window/web_view_events.h"
#include "fake_shell.h"
#include "resources/embedded.h"
#include "util/temp_dir_for_tests.h"

namespace tovi::app {
namespace {

namespace fs = std::filesystem;
using shell::fake::FakeApp;
using shell::fake::FakeWindow;

ToviConfig test_configuration() {
  ToviConfig config;
  WindowConfig window;
  window.url = "https://app.example/start";
  window.url_type = "web";
  window.width = 800;
  window.height = 600;
  config.windows.push_back(window);
  return config;
}

class WindowOperations : public testing::Test {
 protected:
  WindowOperations() : app_(shell::AppBuilder{}) {
    app_.data_home_value = dir_.path() / "data";
    shell::ShellConfig shell_config;
    shell_config.identifier = app_.identifier_value;
    app_.manage(std::make_shared<MultiWindowState>(shell_config, test_configuration()));
  }

  std::shared_ptr<FakeWindow> add_window(const std::string& label, bool visible, bool minimized = false) {
    shell::WindowOptions options;
    options.label = label;
    options.visible = visible;
    EXPECT_TRUE(app_.build_window(std::move(options)).ok());
    auto window = app_.fake_window(label);
    window->minimized = minimized;
    return window;
  }

  fs::path last_url_file() const { return dir_.path() / "data" / app_.identifier_value / "last-url.txt"; }
  std::string last_url_content() const { return util::read_file_for_tests(last_url_file()); }

  util::TempDirForTests dir_;
  FakeApp app_;
};

TEST_F(WindowOperations, SaveLastUrlKeepsOnlyHttpAddresses) {
  save_last_url(app_);  // no main window yet: nothing happens
  EXPECT_FALSE(fs::exists(last_url_file()));

  const auto main = add_window("tovi", true);
  main->current_url = "https://app.example/inbox#thread";
  save_last_url(app_);
  EXPECT_EQ(last_url_content(), "https://app.example/inbox#thread");

  for (const char* address : {"about:blank", "file:///etc/passwd", "tovi://localhost/index.html"}) {
    main->current_url = address;
    save_last_url(app_);
    EXPECT_EQ(last_url_content(), "https://app.example/inbox#thread") << address;
  }

  main->fail_with = "window gone";
  save_last_url(app_);
  EXPECT_EQ(last_url_content(), "https://app.example/inbox#thread");
}

TEST_F(WindowOperations, SaveLastUrlLeavesUserNameAndPasswordOut) {
  add_window("tovi", true)->current_url = "https://user:secret@app.example:8443/inbox?q=1#top";
  save_last_url(app_);
  EXPECT_EQ(last_url_content(), "https://app.example:8443/inbox?q=1#top");
}

// An address whose load failed is not kept to restore, whatever was saved before; the next good
// load of the main window is saved again. A further window's loads do not count.
struct MainPageLoadCase {
  const char* name;
  shell::PageLoadEvent event;
  bool kept;
};

class SaveLastUrlAfterALoad : public WindowOperations, public testing::WithParamInterface<MainPageLoadCase> {};

TEST_P(SaveLastUrlAfterALoad, KeepsOnlyAddressesThatLoaded) {
  const auto main = add_window("tovi", true);
  const auto further = add_window("tovi-1", true);
  main->current_url = "https://app.example/earlier";
  save_last_url(app_);

  shell::PageLoadEvent event = GetParam().event;
  event.url = main->current_url = "https://app.example/now";
  note_main_page_load(app_, main, event);
  save_last_url(app_);
  if (GetParam().kept) {
    EXPECT_EQ(last_url_content(), "https://app.example/now");
  } else {
    EXPECT_FALSE(fs::exists(last_url_file()));
  }

  // The next good load counts; a failure of a window whose label only begins like the main one's
  // after it does not.
  note_main_page_load(app_, main, {main->current_url, shell::PageLoadPhase::Finished, false, 200});
  const shell::PageLoadEvent failed_elsewhere{"https://app.example/x", shell::PageLoadPhase::Finished, true, 0};
  note_main_page_load(app_, further, failed_elsewhere);
  save_last_url(app_);
  EXPECT_EQ(last_url_content(), "https://app.example/now");
}

using Phase = shell::PageLoadPhase;
INSTANTIATE_TEST_SUITE_P(
    Loads, SaveLastUrlAfterALoad,
    testing::Values(MainPageLoadCase{"Ok", {"", Phase::Finished, false, 200}, true},
                    MainPageLoadCase{"NotModified", {"", Phase::Finished, false, 304}, true},
                    MainPageLoadCase{"NoHttpResponse", {"", Phase::Finished, false, 0}, true},
                    MainPageLoadCase{"StillLoading", {"", Phase::Started, false, 0}, true},
                    MainPageLoadCase{"NetworkError", {"", Phase::Finished, true, 0}, false},
                    MainPageLoadCase{"BadRequest", {"", Phase::Finished, false, 400}, false},
                    MainPageLoadCase{"NotFound", {"", Phase::Finished, false, 404}, false},
                    MainPageLoadCase{"UriTooLong", {"", Phase::Finished, false, 414}, false},
                    MainPageLoadCase{"ServerError", {"", Phase::Finished, false, 503}, false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(WindowOperations, SaveLastUrlWithoutDataFolderWritesNothing) {
  add_window("tovi", true)->current_url = "https://app.example/";
  app_.data_home_value.reset();
  save_last_url(app_);
  EXPECT_FALSE(fs::exists(dir_.path() / "data"));
}

TEST_F(WindowOperations, ToggleHidesWhenAnyWindowIsOnScreenElseShowsAll) {
  struct WindowState {
    const char* label;
    bool visible;
    bool minimized;
  };
  struct Case {
    const char* what;
    std::vector<WindowState> windows;
    bool shows;
    const char* focused;
  };
  const Case cases[] = {
      {"one on screen, others hidden", {{"tovi", false, false}, {"tovi-1", true, false}, {"tovi-2", false, false}},
       false, nullptr},
      {"only a minimized visible window", {{"tovi", true, true}}, true, "tovi"},
      {"all hidden", {{"tovi-1", false, false}, {"tovi", false, false}}, true, "tovi"},
      {"main window closed", {{"tovi-2", false, false}, {"tovi-1", false, false}}, true, "tovi-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeApp app(shell::AppBuilder{});
    for (const WindowState& state : c.windows) {
      shell::WindowOptions options;
      options.label = state.label;
      options.visible = state.visible;
      ASSERT_TRUE(app.build_window(std::move(options)).ok());
      app.fake_window(state.label)->minimized = state.minimized;
    }

    toggle_all_windows(app);

    for (const WindowState& state : c.windows) {
      const auto window = app.fake_window(state.label);
      EXPECT_EQ(window->visible, c.shows) << state.label;
      if (c.shows) {
        EXPECT_FALSE(window->minimized) << state.label;
      }
      EXPECT_EQ(window->focused, c.focused != nullptr && state.label == std::string(c.focused)) << state.label;
    }
  }
}

TEST_F(WindowOperations, WindowThatFailsQuestionsCountsAsOffScreen) {
  const auto broken = add_window("tovi-1", true);
  broken->fail_with = "gone";
  const auto main = add_window("tovi", false);
  toggle_all_windows(app_);
  EXPECT_TRUE(main->visible);
  EXPECT_TRUE(main->focused);
}

TEST_F(WindowOperations, ShowIfHiddenShowsFocusesAndSetsTheIcon) {
  const auto hidden = add_window("tovi-1", false);
  show_window_if_hidden(app_, *hidden);
  EXPECT_TRUE(hidden->visible);
  EXPECT_TRUE(hidden->focused);
  EXPECT_TRUE(hidden->icon.has_value());

  const auto shown = add_window("tovi-2", true);
  show_window_if_hidden(app_, *shown);
  EXPECT_FALSE(shown->focused);
  EXPECT_EQ(std::count(shown->log.begin(), shown->log.end(), "show"), 0);
}

TEST_F(WindowOperations, IconIsTheDefaultIconThenTheExecutablesOwn) {
  const std::vector<std::uint8_t> pixel = {1, 2, 3, 4};
  app_.default_icon = shell::Image::borrowed(1, 1, pixel);
  const auto window = add_window("tovi", true);
  reapply_window_icon(app_, *window);
  std::vector<std::string> icon_sets;
  for (const auto& entry : window->log) {
    if (entry.starts_with("set_icon")) icon_sets.push_back(entry);
  }
  // The executable's own icon is built in: it is always there, and it is set last.
  EXPECT_EQ(icon_sets.size(), 2u);
  const resources::PngImage built_in = resources::window_icon();
  ASSERT_TRUE(window->icon);
  EXPECT_EQ(window->icon->width(), built_in.width);
  EXPECT_EQ(window->icon->height(), built_in.height);
  EXPECT_TRUE(std::equal(window->icon->png().begin(), window->icon->png().end(), built_in.png.begin(),
                         built_in.png.end(),
                         [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); }));
}

TEST_F(WindowOperations, FurtherWindowIsBuiltHiddenAndShownThreeSecondsLater) {
  add_window("tovi", true);
  open_new_window(app_);

  const auto further = app_.fake_window("tovi-1");
  ASSERT_TRUE(further);
  EXPECT_FALSE(further->visible);
  EXPECT_EQ(std::get<shell::AppPath>(further->options().url).path, "https://app.example/start");

  app_.fake_executor().advance(std::chrono::milliseconds(2999));
  EXPECT_FALSE(further->visible);
  app_.fake_executor().advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(further->visible);
  EXPECT_TRUE(further->focused);
}

// The further window's thread belongs to the application's run time: the window opens when the
// run time runs it, and an application that ends first leaves nothing running that still uses it.
TEST(SpawnNewWindow, OpensOnTheRunTimeAndEndsWithTheApplication) {
  for (const bool run_it : {true, false}) {
    for (int round = 0; round < 20; ++round) {
      auto app = std::make_unique<FakeApp>(shell::AppBuilder{});
      app->manage(std::make_shared<MultiWindowState>(shell::ShellConfig{}, test_configuration()));
      spawn_new_window(*app);
      if (run_it) {
        app->fake_executor().run_ready();
        ASSERT_TRUE(app->fake_window("tovi-1"));
      }
      app.reset();
    }
  }
}

TEST_F(WindowOperations, FurtherWindowsAndPopupsShareOneCounter) {
  const auto state = app_.state<MultiWindowState>();
  open_new_window(app_);                                 // tovi-1
  EXPECT_EQ(state->next_window_label(), "tovi-2");       // a pop-up takes the next number
  app_.build_window_error = "refused";
  open_new_window(app_);                                 // tovi-3, used up although the build fails
  app_.build_window_error.reset();
  open_new_window(app_);                                 // tovi-4

  EXPECT_TRUE(app_.fake_window("tovi-1"));
  EXPECT_FALSE(app_.fake_window("tovi-2"));
  EXPECT_FALSE(app_.fake_window("tovi-3"));
  EXPECT_TRUE(app_.fake_window("tovi-4"));
}

TEST(MultiWindowStateLabels, ConcurrentRequestsNeverShareANumber) {
  MultiWindowState state(shell::ShellConfig{}, ToviConfig{});
  constexpr int kThreads = 8;
  constexpr int kEach = 500;
  std::vector<std::vector<std::string>> taken(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) taken[t].push_back(state.next_window_label());
    });
  }
  for (auto& thread : threads) thread.join();

  std::set<std::string> labels;
  for (const auto& list : taken) labels.insert(list.begin(), list.end());
  EXPECT_EQ(labels.size(), std::size_t{kThreads * kEach});
  EXPECT_TRUE(labels.contains("tovi-1"));
  EXPECT_TRUE(labels.contains("tovi-" + std::to_string(kThreads * kEach)));
}

TEST(OpenNewWindow, WithoutManagedStateDoesNothing) {
  FakeApp app(shell::AppBuilder{});
  open_new_window(app);
  EXPECT_TRUE(app.windows().empty());
}

}  // namespace
}  // namespace tovi::app
