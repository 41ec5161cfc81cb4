// Downloads that stop receiving hold up nothing: other commands are answered meanwhile, and closing
// the window ends the application at once, without leaving their partial files behind.
#include <gtest/gtest.h>

#include "app_test.h"
#include "raw_http_server.h"

namespace tovi::e2e {
namespace {

// The address tests/e2e/site/stalled-downloads.html downloads from.
constexpr int kStallPort = 38919;
constexpr std::size_t kDownloads = 40;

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

  // Longer than any wait below, so that only a mended application passes.
  test_servers::RawHttpServer stall_server{kStallPort, std::chrono::seconds(60)};
};

TEST_F(StalledDownloadTest, OtherCommandsAreAnsweredWhileDownloadsStall) {
  site().serve_at_root("stalled-downloads.html");
  launch();
  EXPECT_TRUE(stall_server.wait_held(kDownloads, kStartTimeout)) << "not every download reached the server";
  EXPECT_EQ(site().wait_for_report("theme", kStepTimeout), "resolved null");
  EXPECT_FALSE(stall_server.released());
}

TEST_F(StalledDownloadTest, ClosingTheWindowEndsTheApplicationAndRemovesPartialFiles) {
  site().serve_at_root("stalled-downloads.html");
  auto& app = launch();
  ASSERT_TRUE(stall_server.wait_held(1, kStartTimeout));
  ASSERT_TRUE(eventually([&] { return files_in_download_dir() > 0; }, kStepTimeout)) << "no partial file";
  auto window = wait_until_shown(app, kMainTitle);
  ASSERT_TRUE(window);

  display().request_close(window->id);
  EXPECT_EQ(app.wait_exit(kStepTimeout), 0) << "the application did not end";
  EXPECT_EQ(files_in_download_dir(), 0u);
  EXPECT_FALSE(stall_server.released());
}

}  // namespace
}  // namespace tovi::e2e
