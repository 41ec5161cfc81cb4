/*
 * Drives the lifecycle handlers against a fake shell whose executor runs on a manual clock, so
 * delayed shows, spawned tasks and timers happen only when a test advances or drains it.
 * LifecycleTest::start builds the two windows and shares one visibility flag between the page-load
 * hook, the window-event handler and the delayed show. Tests then feed in page loads, close
 * requests, run events and second launches. They check the windows' state and logs, the flag, and
 * the last-URL file under a temporary data folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/downloads/download_transfers.h"
#include "fake_shell.h"
#include "startup/lifecycle/lifecycle_handlers.h"
#include "startup/lifecycle/main_window_visibility.h"
#include "util/temp_dir_for_tests.h"

namespace tovi::startup {
namespace {

using namespace std::chrono_literals;
using shell::fake::FakeApp;
using shell::fake::FakeWindow;

// The defaults match a normal start: the main window is shown, its address is remembered and a
// close really closes.
struct Options {
  bool start_hidden = false;
  bool remember_last_url = true;
  bool hide_on_close = false;
};

// An application with a hidden main window "tovi" and a hidden further window "tovi-1", whose
// page-load hook and window-event handler are the ones under test.
class LifecycleTest : public ::testing::Test {
 protected:
  void start(Options options = {}) {
    shell::AppBuilder builder;
    // Both handlers capture this, so they use the fixture's handled flag, the same one the tests
    // inspect.
    builder.on_page_load([this, options](shell::App& a, const shell::WindowHandle& w, const shell::PageLoadEvent& e) {
      handle_page_load(a, w, e, handled, options.start_hidden);
    });
    builder.on_window_event([this, options](shell::App& a, const shell::WindowHandle& w, shell::WindowEvent& e) {
      handle_window_event(a, w, e, handled, options.remember_last_url, options.hide_on_close);
    });
    // The recording window-state plugin lets tests see each save and make saves fail.
    builder.plugin(window_state);
    app = std::make_unique<FakeApp>(std::move(builder));
    // Points the data folder into the temporary directory, which is where last_url_file() looks.
    app->data_home_value = data.path();
    for (const char* label : {"tovi", "tovi-1"}) {
      shell::WindowOptions window_options;
      window_options.label = label;
      window_options.visible = false;
      window_options.url = shell::ExternalUrl{"https://app.example.com/inbox"};
      (void)app->build_window(std::move(window_options));
    }
    // What the setup hook does unless the window starts hidden.
    if (!options.start_hidden) show_main_window_later(*app, app->get_window("tovi"), handled);
  }

  FakeWindow& window(const char* label) { return *app->fake_window(label); }
  // Counts the show calls in the window's log, which stays accurate even when a test sets visible
  // by hand.
  long shows(const char* label) { return std::count(window(label).log.begin(), window(label).log.end(), "show"); }
  std::filesystem::path last_url_file() const { return data.path() / "com.example.tovi" / "last-url.txt"; }
  std::string read_last_url() const { return util::read_file_for_tests(last_url_file()); }

  util::TempDirForTests data;
  std::shared_ptr<shell::fake::RecordingWindowState> window_state = std::make_shared<shell::fake::RecordingWindowState>();
  VisibilityHandledFlag handled = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<FakeApp> app;
};

TEST_F(LifecycleTest, FirstFinishedLoadShowsTheMainWindowAndTheDelayedShowThenDoesNothing) {
  start();
  // One second in is before the three-second fallback, so any show here would have to come from
  // the page load.
  app->fake_executor().advance(1s);
  app->page_load("tovi", "https://app.example.com/inbox", shell::PageLoadPhase::Started);
  // A load that has only started does not count.
  app->fake_executor().run_ready();
  EXPECT_EQ(shows("tovi"), 0);

  app->page_load("tovi", "https://app.example.com/inbox");
  app->fake_executor().run_ready();
  EXPECT_TRUE(window("tovi").visible);
  EXPECT_FALSE(window("tovi").focused);  // shown, not focused
  EXPECT_TRUE(handled->load());

  // From here on, both the fallback timer (6 s in total) and a later finished load must leave the
  // window alone, because the flag is already set.
  window("tovi").visible = false;  // the user hides it by some means
  app->fake_executor().advance(5s);
  app->page_load("tovi", "https://app.example.com/next");
  app->fake_executor().run_ready();
  EXPECT_EQ(shows("tovi"), 1);
}

TEST_F(LifecycleTest, DelayedShowComesAfterThreeSecondsWhenThePageIsSlow) {
  start();
  // 2999 ms is one millisecond short of the fallback; the next millisecond reaches it.
  app->fake_executor().advance(2999ms);
  EXPECT_FALSE(window("tovi").visible);
  app->fake_executor().advance(1ms);
  EXPECT_TRUE(window("tovi").visible);
  app->page_load("tovi", "https://app.example.com/inbox");
  app->fake_executor().run_ready();
  // The page that finishes afterwards must not show the window a second time.
  EXPECT_EQ(shows("tovi"), 1);
}

TEST_F(LifecycleTest, AnActionBeforeTheFirstLoadKeepsAutomaticShowingAway) {
  start();
  handled->store(true);  // e.g. the tray's "Hide"
  app->page_load("tovi", "https://app.example.com/inbox");
  // Four seconds also covers the fallback, and neither path shows the window once something else
  // has set the flag.
  app->fake_executor().advance(4s);
  EXPECT_EQ(shows("tovi"), 0);
}

TEST_F(LifecycleTest, BlankPagesNeverShowAWindow) {
  start();
  // The blank-page check ignores case, and about:srcdoc counts as blank too; neither window is
  // shown and the flag stays clear.
  for (const char* blank : {"about:blank", "ABOUT:blank", "about:srcdoc"}) {
    app->page_load("tovi", blank);
    app->page_load("tovi-1", blank);
  }
  app->fake_executor().run_ready();
  EXPECT_EQ(shows("tovi"), 0);
  EXPECT_EQ(shows("tovi-1"), 0);
  EXPECT_FALSE(handled->load());
}

TEST_F(LifecycleTest, StartHiddenKeepsTheMainWindowHiddenButStillShowsFurtherWindows) {
  start({.start_hidden = true});
  app->page_load("tovi", "https://app.example.com/inbox");
  app->page_load("tovi-1", "https://app.example.com/inbox");
  app->fake_executor().advance(10s);
  EXPECT_FALSE(window("tovi").visible);
  // With a hidden start, no fallback timer is scheduled at all.
  EXPECT_EQ(app->fake_executor().pending_timers(), 0u);
  // A further window is shown and focused on a finished load, whereas the main window is only
  // shown.
  EXPECT_TRUE(window("tovi-1").visible);
  EXPECT_TRUE(window("tovi-1").focused);

  // A further window the user hid comes back on its next finished load.
  window("tovi-1").visible = false;
  app->page_load("tovi-1", "https://app.example.com/other");
  EXPECT_TRUE(window("tovi-1").visible);
}

// In each of 200 rounds, four threads race for the claim; exactly one may win, and any claim after
// that fails.
TEST(ShowOnceRule, ExactlyOneOfManyConcurrentAttemptsShows) {
  for (int round = 0; round < 200; ++round) {
    std::atomic<bool> handled{false};
    std::atomic<int> winners{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([&] {
        if (claim_automatic_show(handled)) ++winners;
      });
    }
    for (auto& t : threads) t.join();
    ASSERT_EQ(winners.load(), 1);
    ASSERT_FALSE(claim_automatic_show(handled));
  }
}

struct CloseCase {
  bool remember_last_url;
  bool hide_on_close;
};

class MainWindowCloseTest : public LifecycleTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(MainWindowCloseTest, SavesWhenRememberedAndHidesInsteadOfClosingWhenAsked) {
  // The four instantiations cover every combination of the two flags.
  const auto [remember, hide] = GetParam();
  start({.remember_last_url = remember, .hide_on_close = hide});
  window("tovi").visible = true;
  window("tovi").current_url = "https://app.example.com/thread/7#reply";

  // request_close reports whether the window actually closed; run_ready then runs the spawned hide
  // task.
  const bool closed = app->request_close("tovi");
  app->fake_executor().run_ready();

  EXPECT_EQ(std::filesystem::exists(last_url_file()), remember);
  if (remember) {
    EXPECT_EQ(read_last_url(), "https://app.example.com/thread/7#reply");
  }
  EXPECT_EQ(closed, !hide);
  if (hide) {
    auto& main = window("tovi");
    EXPECT_FALSE(main.visible);
    EXPECT_TRUE(main.minimized);
    EXPECT_TRUE(handled->load());
    // Hiding on close sets the flag, so the fallback show does not bring the window back.
    app->fake_executor().advance(5s);  // the delayed first show keeps away
    EXPECT_FALSE(main.visible);
  } else {
    EXPECT_EQ(app->get_window("tovi"), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Flags, MainWindowCloseTest,
                         ::testing::Values(CloseCase{false, false}, CloseCase{true, false}, CloseCase{false, true},
                                           CloseCase{true, true}));

TEST_F(LifecycleTest, FurtherWindowsCloseWithoutSavingOrHiding) {
  start({.remember_last_url = true, .hide_on_close = true});
  window("tovi-1").current_url = "https://app.example.com/other";
  // Only the main window is treated specially: even with both flags on, a further window still
  // closes, writes no address and leaves the flag clear.
  EXPECT_TRUE(app->request_close("tovi-1"));
  EXPECT_EQ(app->get_window("tovi-1"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(last_url_file()));
  EXPECT_FALSE(handled->load());
}

TEST_F(LifecycleTest, ExitEventSavesOnlyWhenRemembered) {
  start();
  window("tovi").current_url = "https://app.example.com/saved-on-exit";
  // Neither Ready nor ExitRequested writes the address file, even with remember_last_url set.
  for (auto kind : {shell::RunEventKind::Ready, shell::RunEventKind::ExitRequested}) {
    handle_run_event(*app, {kind, 0}, true, false);
  }
  // Exit with remember_last_url off writes nothing; the same event with it on writes the current
  // address.
  handle_run_event(*app, {shell::RunEventKind::Exit, 0}, false, false);
  EXPECT_FALSE(std::filesystem::exists(last_url_file()));

  handle_run_event(*app, {shell::RunEventKind::Exit, 0}, true, false);
  EXPECT_EQ(read_last_url(), "https://app.example.com/saved-on-exit");
}

// Every way out (Quit, a termination signal, the last window closed) asks the application to end:
// the window state is saved then with the quit set (fullscreen too for a fullscreen configuration),
// a failed save does not keep it from ending, and its exit event still saves the address.
TEST_F(LifecycleTest, EveryWayOutSavesTheWindowsWithTheQuitSet) {
  for (const bool fullscreen : {false, true}) {
    start();
    window("tovi").current_url = "https://app.example.com/where-the-user-was";
    // app->run installs the handler; exit(0) must then still end with code 0 and a final Exit
    // event.
    app->run([fullscreen](shell::App& a, const shell::RunEvent& e) { handle_run_event(a, e, true, fullscreen); });
    // Only the fullscreen round's window-state save is made to fail, and that round must end just
    // the same.
    window_state->fail = fullscreen;
    app->exit(0);
    EXPECT_EQ(app->exit_code, 0);
    EXPECT_EQ(app->run_events.back(), shell::RunEventKind::Exit);
    EXPECT_EQ(read_last_url(), "https://app.example.com/where-the-user-was");
  }
  // One save is recorded per round, and the fullscreen round's set differs from the other.
  EXPECT_EQ(window_state->saved, (std::vector<std::uint32_t>{31, 63}));
}

// A transfer the exit finds (or one started after it) ends at once, as cancelled.
TEST_F(LifecycleTest, ExitEventEndsTheDownloads) {
  start();
  struct Sink : app::TransferSink {
    app::BodyChoice on_head(const app::ResponseHead&) override { return app::BodyChoice::Read; }
    bool on_chunk(std::string_view) override { return true; }
    void on_end(const app::TransferEnd& end) override { ended = end.kind; }
    std::optional<app::TransferEnd::Kind> ended;
  };
  // The exit request comes first, as in a real shutdown, and the transfer loop is fetched before
  // Exit ends the downloads.
  handle_run_event(*app, {shell::RunEventKind::ExitRequested, 0}, false, false);
  auto loop = app::download_transfers(*app)->loop();
  ASSERT_TRUE(loop.ok());
  handle_run_event(*app, {shell::RunEventKind::Exit, 0}, false, false);
  auto sink = std::make_shared<Sink>();
  (*loop)->start({"http://127.0.0.1:9/", {}}, sink);
  EXPECT_EQ(sink->ended, app::TransferEnd::Kind::Cancelled);
}

TEST_F(LifecycleTest, SecondLaunchBringsTheMainWindowForward) {
  start();
  auto& main = window("tovi");
  main.minimized = true;
  handle_second_instance(*app, handled, false, "");
  EXPECT_TRUE(handled->load());
  EXPECT_FALSE(main.minimized);
  EXPECT_TRUE(main.visible);
  EXPECT_TRUE(main.focused);
  // unminimize, show, icons, then focus
  EXPECT_EQ(main.log.front(), "unminimize");
  EXPECT_EQ(main.log.back(), "set_focus");
}

TEST_F(LifecycleTest, SecondLaunchWithoutAMainWindowDoesNothing) {
  start();
  // Once the main window is closed, get_window finds nothing, so the launch leaves the flag and
  // the other window untouched.
  ASSERT_TRUE(app->request_close("tovi"));
  handle_second_instance(*app, handled, false, "");
  EXPECT_FALSE(handled->load());
  EXPECT_TRUE(window("tovi-1").log.empty());
}

// A launch with a token is answered by the window that comes forward, before it is shown, or at
// once when none does; a launch without one needs no answer.
TEST_F(LifecycleTest, SecondLaunchAnswersItsActivationToken) {
  using Answers = std::vector<std::pair<std::string, std::string>>;
  start();
  handle_second_instance(*app, handled, false, "");
  EXPECT_TRUE(app->answered_launches.empty());

  window("tovi").log.clear();
  handle_second_instance(*app, handled, false, "launcher-1_TIME42");
  // The main window answers the launch, and its log shows the answer came before any other call.
  EXPECT_EQ(app->answered_launches, (Answers{{"launcher-1_TIME42", "tovi"}}));
  ASSERT_FALSE(window("tovi").log.empty());
  EXPECT_EQ(window("tovi").log.front(), "answer_launch launcher-1_TIME42");
  EXPECT_TRUE(window("tovi").visible);

  // With multi_window the launch is answered at once without a window, even though the main window
  // exists.
  handle_second_instance(*app, handled, true, "launcher-2");
  ASSERT_TRUE(app->request_close("tovi"));
  // After the main window has closed, a launch is likewise answered with no window.
  handle_second_instance(*app, handled, false, "launcher-3");
  EXPECT_EQ(app->answered_launches,
            (Answers{{"launcher-1_TIME42", "tovi"}, {"launcher-2", ""}, {"launcher-3", ""}}));
}

}  // namespace
}  // namespace tovi::startup
