// The last address is one to come back to: an address that fails to load is not restored again,
// and a user name and password in it are never written down.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app_test.h"
// Xlib after GoogleTest: its macros (None among them) would break GoogleTest's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef None

namespace tovi::e2e {
namespace {

// Whether the engine's error page shows text in the top-left corner of the window: it loads only
// after the application has been told of the failed load.
bool shows_text(XWindowId window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  bool dark = false;
  if (XImage* corner = XGetImage(display, window, 0, 0, 300, 40, AllPlanes, ZPixmap)) {
    for (int y = 0; y < 40 && !dark; ++y) {
      for (int x = 0; x < 300 && !dark; ++x) dark = (XGetPixel(corner, x, y) & 0x808080) == 0;
    }
    XDestroyImage(corner);
  }
  XCloseDisplay(display);
  return dark;
}

struct BadAddress {
  const char* name;
  std::string address;
  // Answered by the server's error page (which reports once loaded), else by the engine's own.
  bool server_error_page;
  friend void PrintTo(const BadAddress& bad, std::ostream* out) { *out << bad.name; }
};

class BadLastAddressTest : public AppTest, public ::testing::WithParamInterface<BadAddress> {};

// The address fails once more at this start; the next start opens the configured address.
TEST_P(BadLastAddressTest, IsNotRestoredAgain) {
  std::filesystem::create_directories(app_data_dir());
  std::ofstream(app_data_dir() / "last-url.txt") << GetParam().address;

  auto& first = launch();
  if (GetParam().server_error_page) {
    ASSERT_EQ(site().wait_for_report("failing-loaded", kStartTimeout), "/failing");
  }
  auto window = wait_until_shown(first, kMainTitle, kStartTimeout);
  ASSERT_TRUE(window);
  if (!GetParam().server_error_page) {
    ASSERT_TRUE(eventually([&] { return shows_text(window->id); }, kStartTimeout)) << "no error page";
  }
  display().request_close(window->id);
  ASSERT_EQ(first.wait_exit(kStepTimeout), 0);
  EXPECT_FALSE(std::filesystem::exists(app_data_dir() / "last-url.txt"))
      << "kept: " << read_text(app_data_dir() / "last-url.txt").substr(0, 200);

  site().forget();
  launch();
  EXPECT_EQ(site().wait_for_report("loaded", kStartTimeout), TestSite::origin() + "/");
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, BadLastAddressTest,
    ::testing::Values(
        // As a page's history.replaceState can make it, and a server refuses it.
        BadAddress{"UriTooLong", TestSite::origin() + "/failing?status=414&q=" + std::string(7000, 'a'), true},
        BadAddress{"BadRequest", TestSite::origin() + "/failing?status=400", true},
        BadAddress{"NotFound", TestSite::origin() + "/failing?status=404", true},
        BadAddress{"ServerError", TestSite::origin() + "/failing?status=503", true},
        // Nothing listens there: the connection is refused.
        BadAddress{"Unreachable", "http://127.0.0.1:38916/inbox", false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

class LastAddressTest : public AppTest {};

TEST_F(LastAddressTest, IsWrittenWithoutUserNameAndPassword) {
  const std::string second_page = TestSite::origin() + "/second.html";
  std::filesystem::create_directories(app_data_dir());
  std::ofstream(app_data_dir() / "last-url.txt") << "http://user:secret@127.0.0.1:" << TestSite::kPort << "/second.html";

  // The page cannot report: fetch refuses addresses with credentials, relative ones included.
  auto& app = launch();
  ASSERT_TRUE(site().wait_for_request("/second.html", kStartTimeout));
  auto window = wait_until_shown(app, kMainTitle);
  ASSERT_TRUE(window);
  display().request_close(window->id);
  ASSERT_EQ(app.wait_exit(kStepTimeout), 0);
  EXPECT_EQ(read_text(app_data_dir() / "last-url.txt"), second_page);
}

// The site is down at start: the engine shows its error page for the last address. Once the site
// is up, Ctrl+R loads the address that failed, as the context menu's Reload does.
TEST_F(LastAddressTest, CtrlROnTheErrorPageLoadsTheFailedAddressOnceTheSiteIsUp) {
  const std::string address = TestSite::origin() + "/second.html";
  std::filesystem::create_directories(app_data_dir());
  std::ofstream(app_data_dir() / "last-url.txt") << address;
  site().take_down();
  auto& app = launch();
  auto window = wait_until_shown(app, kMainTitle, kStartTimeout);
  ASSERT_TRUE(window);
  ASSERT_TRUE(eventually([&] { return shows_text(window->id); }, kStartTimeout)) << "no error page";

  site().bring_up();
  display().click(window->id, 400, 300);
  display().press_keys({"Control_L", "r"});
  EXPECT_TRUE(site().wait_for_request("/second.html", kStepTimeout)) << "no request reached the site";
  EXPECT_EQ(site().wait_for_report("second-loaded", kStepTimeout), address) << app.stderr_text();
}

}  // namespace
}  // namespace tovi::e2e
