// A page whose web process the engine ends (here: a frame redirected to a local file, which the
// engine stops the process for): the window loads the page once more, and shows a short error page
// when the process ends again at once. Either way a diagnostic line gives the reason.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "app_test.h"

namespace tovi::e2e {
namespace {

constexpr std::uint32_t kPageBackground = 0x1f6feb;
constexpr std::uint32_t kErrorPageBackground = 0xf6f6f6;

class WebProcessTest : public AppTest {
 protected:
  // Starts the application on a page whose frame is redirected to a local file `redirects` times,
  // and waits for its main window (the fallback shows it even when the page never loads).
  void start(int redirects) {
    site().serve_at_root("frame-to-file.html");
    site().redirect_to_file(redirects);
    app_ = &launch();
    window_ = wait_until_shown(*app_, kMainTitle, kStartTimeout);
  }
  long page_requests() {
    const auto seen = site().requests();
    return std::count(seen.begin(), seen.end(), "/");
  }
  bool logged(const std::string& text) {
    return eventually([&] { return app_->stderr_text().find(text) != std::string::npos; }, kStepTimeout);
  }
  // Whether the window comes to show `colour` where the page's background is.
  ::testing::AssertionResult shows(std::uint32_t colour) {
    if (eventually([&] { return display().pixel(window_->id, 10, 300) == colour; }, kStepTimeout)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << std::hex << "pixel is 0x" << display().pixel(window_->id, 10, 300);
  }

  AppProcess* app_ = nullptr;
  std::optional<TopLevel> window_;
};

TEST_F(WebProcessTest, EndedOnceTheWindowLoadsThePageAgain) {
  start(1);
  ASSERT_TRUE(window_);
  EXPECT_TRUE(logged("[Tovi] The web process of window tovi ended (it crashed)")) << app_->stderr_text();
  EXPECT_TRUE(eventually([&] { return page_requests() == 2; }, kStepTimeout)) << "not loaded again";
  EXPECT_TRUE(shows(kPageBackground));
  // The page stays: no second end, no further load.
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(page_requests(), 2);
  EXPECT_EQ(app_->stderr_text().find("ended again"), std::string::npos) << app_->stderr_text();
}

TEST_F(WebProcessTest, EndedAgainAtOnceTheWindowShowsAnErrorPage) {
  start(1000);
  ASSERT_TRUE(window_);
  EXPECT_TRUE(logged("[Tovi] The web process of window tovi ended again (it crashed)")) << app_->stderr_text();
  EXPECT_TRUE(shows(kErrorPageBackground));
  // Loaded once more, then no more: no loop.
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(page_requests(), 2);
  EXPECT_TRUE(app_->running());
}

// An engine that cannot start a web process at all (here: no EGL driver, which the web process
// aborts without): the window tries the page once more and the error page once, then leaves it.
TEST_F(WebProcessTest, AWebProcessThatCannotStartIsNotRestartedInALoop) {
  add_environment("__EGL_VENDOR_LIBRARY_FILENAMES=/dev/null");
  app_ = &launch();
  const std::string gave_up = "ended while showing the error page";
  EXPECT_TRUE(logged(gave_up)) << app_->stderr_text();
  std::this_thread::sleep_for(3s);
  const std::string log = app_->stderr_text();
  auto count = [&](const std::string& text) {
    long n = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("; loading the page again"), 1) << log;
  EXPECT_EQ(count("; showing an error page"), 1) << log;
  EXPECT_EQ(count(gave_up), 1) << log;
  EXPECT_TRUE(app_->running());
}

// The engine's network process killed while the main page waits for its response (the page at
// /held-page is answered only once released).
class NetworkProcessTest : public WebProcessTest {
 protected:
  void start_on_held_page() {
    std::filesystem::create_directories(app_data_dir());
    std::ofstream(app_data_dir() / "last-url.txt") << held_page();
    app_ = &launch();
    ASSERT_TRUE(site().wait_for_request("/held-page", kStartTimeout));
  }
  static std::string held_page() { return TestSite::origin() + "/held-page"; }
  // Kills the network process under the program that is not one killed before.
  void kill_network_process() {
    std::vector<pid_t> network;
    ASSERT_TRUE(eventually(
        [&] {
          network = descendants_named(app_->pid(), "WebKitNetworkPr");
          std::erase_if(network, [&](pid_t pid) { return std::count(killed_.begin(), killed_.end(), pid) > 0; });
          return !network.empty();
        },
        kStepTimeout))
        << "no new network process under the program";
    for (const pid_t process : network) ::kill(process, SIGKILL);
    killed_.insert(killed_.end(), network.begin(), network.end());
  }
  long held_page_requests() {
    const auto seen = site().requests();
    return std::count(seen.begin(), seen.end(), "/held-page");
  }

 private:
  std::vector<pid_t> killed_;
};

// The window loads the page once more (with a new network process) rather than keeping the
// engine's error text, and the page loaded then is one to come back to.
TEST_F(NetworkProcessTest, EndingDuringALoadIsFollowedByALoadAgain) {
  start_on_held_page();
  kill_network_process();
  EXPECT_TRUE(logged("network process")) << app_->stderr_text();
  site().release_held();
  EXPECT_EQ(site().wait_for_report("loaded", kStepTimeout), held_page()) << app_->stderr_text();
  EXPECT_EQ(held_page_requests(), 2);

  auto window = wait_until_shown(*app_, kMainTitle);
  ASSERT_TRUE(window);
  display().request_close(window->id);
  ASSERT_EQ(app_->wait_exit(kStepTimeout), 0);
  EXPECT_EQ(read_text(app_data_dir() / "last-url.txt"), held_page()) << "the page loaded again counted as failed";
}

// Ending again during the load made again, the window keeps the engine's error page: no third load.
TEST_F(NetworkProcessTest, EndingAgainAtOnceLeavesTheErrorPage) {
  start_on_held_page();
  kill_network_process();
  ASSERT_TRUE(eventually([&] { return held_page_requests() == 2; }, kStepTimeout)) << app_->stderr_text();
  kill_network_process();
  EXPECT_TRUE(logged("again; leaving the error page")) << app_->stderr_text();
  site().release_held();
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(held_page_requests(), 2) << app_->stderr_text();
  EXPECT_FALSE(site().wait_for_report("loaded", 0ms)) << "loaded a third time";
  EXPECT_TRUE(app_->running());
}

}  // namespace
}  // namespace tovi::e2e
