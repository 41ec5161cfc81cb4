// Downloads that stop receiving hold up nothing: other commands are answered meanwhile, and closing
// the window, or the session ending the application with a signal, ends it at once, without leaving
// their partial files behind.
#include <gtest/gtest.h>
#include <signal.h>

#include "app_test.h"
#include "raw_http_server.h"
// Xlib after GoogleTest: its macros (None among them) would break GoogleTest's headers.
#include <X11/Xlib.h>
#undef None

namespace tovi::e2e {
namespace {

// The address tests/e2e/site/stalled-downloads.html downloads from.
constexpr int kStallPort = 38919;
constexpr std::size_t kDownloads = 40;

// Moves a top-level window as a user (through a window manager) would.
void move(XWindowId window, int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XMoveWindow(display, window, x, y);
  XSync(display, False);
  XCloseDisplay(display);
}

struct EndingSignal {
  const char* name;
  int signal;
  bool whole_group;  // a terminal's Ctrl+C, logout and service managers signal every process of the group
  friend void PrintTo(const EndingSignal& ending, std::ostream* out) { *out << ending.name; }
};

class StalledDownloadTest : public AppTest {
 protected:
  std::size_t files_in_download_dir() {
    std::size_t count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(download_dir(), error), end; !error && it != end; it.increment(error)) {
      ++count;
    }
    return count;
  }

  // Starts the application on a page whose downloads stall and waits for a partial file and the
  // main window.
  void start_with_partial_downloads() {
    site().serve_at_root("stalled-downloads.html");
    app = &launch();
    ASSERT_TRUE(stall_server.wait_held(1, kStartTimeout));
    ASSERT_TRUE(eventually([&] { return files_in_download_dir() > 0; }, kStepTimeout)) << "no partial file";
    auto shown = wait_until_shown(*app, kMainTitle);
    ASSERT_TRUE(shown);
    window = *shown;
  }

  // Longer than any wait below, so that only a mended application passes.
  test_servers::RawHttpServer stall_server{kStallPort, std::chrono::seconds(60)};
  AppProcess* app = nullptr;
  TopLevel window;
};

TEST_F(StalledDownloadTest, OtherCommandsAreAnsweredWhileDownloadsStall) {
  site().serve_at_root("stalled-downloads.html");
  launch();
  EXPECT_TRUE(stall_server.wait_held(kDownloads, kStartTimeout)) << "not every download reached the server";
  EXPECT_EQ(site().wait_for_report("theme", kStepTimeout), "resolved null");
  EXPECT_FALSE(stall_server.released());
}

TEST_F(StalledDownloadTest, ClosingTheWindowEndsTheApplicationAndRemovesPartialFiles) {
  ASSERT_NO_FATAL_FAILURE(start_with_partial_downloads());
  display().request_close(window.id);
  EXPECT_EQ(app->wait_exit(kStepTimeout), 0) << "the application did not end";
  EXPECT_EQ(files_in_download_dir(), 0u);
  EXPECT_FALSE(stall_server.released());
}

// The session ends the application with a signal (logout, a service manager, kill, Ctrl+C in a
// terminal): it ends as the tray's "Quit" does, keeping the window's place and the last address.
class SessionEndTest : public StalledDownloadTest, public ::testing::WithParamInterface<EndingSignal> {};

TEST_P(SessionEndTest, EndsAsQuitDoesAndKeepsTheSession) {
  ASSERT_NO_FATAL_FAILURE(start_with_partial_downloads());
  move(window.id, 222, 111);
  ASSERT_TRUE(eventually(
      [&] {
        const auto at = display().geometry(window.id);
        return at && at->x == 222 && at->y == 111;
      },
      kStepTimeout));

  const auto signalled = std::chrono::steady_clock::now();
  ::kill(GetParam().whole_group ? -app->pid() : app->pid(), GetParam().signal);
  EXPECT_EQ(app->wait_exit(kStepTimeout), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 3s) << "the application took too long to end";

  const std::string state = read_text(app_data_dir() / ".window-state.json");
  for (const char* kept : {R"("x":222.0)", R"("y":111.0)"}) {
    EXPECT_NE(state.find(kept), std::string::npos) << kept << " not in " << state;
  }
  EXPECT_EQ(read_text(app_data_dir() / "last-url.txt"), TestSite::origin() + "/");
  EXPECT_EQ(files_in_download_dir(), 0u) << "a partial download was left behind";
}

INSTANTIATE_TEST_SUITE_P(Signals, SessionEndTest,
                         ::testing::Values(EndingSignal{"Term", SIGTERM, true}, EndingSignal{"Interrupt", SIGINT, true},
                                           EndingSignal{"HangUp", SIGHUP, false}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace tovi::e2e
