// A launcher that starts the program while it runs (StartupNotify=true in its desktop entry) shows
// "starting" until the launch is answered: the later launch hands its startup id over, and the
// running instance ends the sequence. On X the sequence is a series of _NET_STARTUP_INFO client
// messages on the root window, which this test reads as a launcher would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "app_test.h"
// Xlib after GoogleTest: its macros (None among them) would break GoogleTest's headers.
#include <X11/Xlib.h>
#undef None

namespace tovi::e2e {
namespace {

// Collects the startup-notification messages broadcast on the root window: each begins with a
// _NET_STARTUP_INFO_BEGIN client message and goes on in _NET_STARTUP_INFO ones, 20 bytes at a time,
// up to a zero byte.
class StartupMessages {
 public:
  StartupMessages() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) throw std::runtime_error("no X display");
    begin_ = XInternAtom(display_, "_NET_STARTUP_INFO_BEGIN", False);
    more_ = XInternAtom(display_, "_NET_STARTUP_INFO", False);
    XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask);
    XSync(display_, False);
  }
  ~StartupMessages() { XCloseDisplay(display_); }
  StartupMessages(const StartupMessages&) = delete;
  StartupMessages& operator=(const StartupMessages&) = delete;

  // Whether the sequence `id` ends ("remove") within `timeout`. The id may come quoted.
  bool wait_for_end_of(const std::string& id, std::chrono::milliseconds timeout) {
    return eventually(
        [&] {
          read_pending();
          for (const std::string& ended : {"remove: ID=" + id, "remove: ID=\"" + id + "\""}) {
            if (std::find(complete_.begin(), complete_.end(), ended) != complete_.end()) return true;
          }
          return false;
        },
        timeout);
  }
  const std::vector<std::string>& seen() const { return complete_; }

 private:
  void read_pending() {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != ClientMessage || event.xclient.format != 8) continue;
      const auto type = event.xclient.message_type;
      if (type != begin_ && type != more_) continue;
      std::string& text = partial_[event.xclient.window];
      if (type == begin_) text.clear();
      const char* bytes = event.xclient.data.b;
      const std::size_t length = std::find(bytes, bytes + 20, '\0') - bytes;
      text.append(bytes, length);
      if (length < 20) {
        complete_.push_back(text);
        partial_.erase(event.xclient.window);
      }
    }
  }

  Display* display_;
  Atom begin_ = 0;
  Atom more_ = 0;
  std::map<unsigned long, std::string> partial_;
  std::vector<std::string> complete_;
};

struct RunningInstance {
  const char* name;
  Build build;
  // The window the later launch brings forward, or nothing (a further window opens instead).
  bool main_window_shown_at_start;
  bool opens_a_further_window;
  friend void PrintTo(const RunningInstance& instance, std::ostream* out) { *out << instance.name; }
};

class StartupNotificationTest : public AppTest, public ::testing::WithParamInterface<RunningInstance> {};

TEST_P(StartupNotificationTest, AHandedOverLaunchIsAnswered) {
  auto& first = launch(GetParam().build);
  ASSERT_TRUE(site().wait_for_report("loaded", kStartTimeout));
  if (GetParam().main_window_shown_at_start) {
    ASSERT_TRUE(wait_until_shown(first, kMainTitle));
  }

  StartupMessages messages;
  // The launch's time: the window it brings forward takes it as its user time, so the window
  // manager lets that window have the focus.
  constexpr unsigned long kLaunchTime = 4242;
  const std::string id = "launcher-" + std::to_string(::getpid()) + "-1_TIME" + std::to_string(kLaunchTime);
  add_environment("DESKTOP_STARTUP_ID=" + id);
  auto& second = launch(GetParam().build);
  EXPECT_EQ(second.wait_exit(kStepTimeout), 0) << second.stderr_text();
  EXPECT_TRUE(messages.wait_for_end_of(id, kStepTimeout))
      << "the launch was never answered; messages seen: " << ::testing::PrintToString(messages.seen());
  auto main = wait_until_shown(first, kMainTitle);
  EXPECT_TRUE(main);
  if (main && !GetParam().opens_a_further_window) {
    std::optional<unsigned long> time;
    EXPECT_TRUE(eventually([&] { return (time = display().user_time(main->id)) == kLaunchTime; }, kStepTimeout))
        << "the main window's user time is " << (time ? std::to_string(*time) : "unset");
  }
  EXPECT_EQ(second.stderr_text().find("Rendering"), std::string::npos)
      << "a launch that only hands over rendered: " << second.stderr_text();
}

INSTANTIATE_TEST_SUITE_P(Instances, StartupNotificationTest,
                         ::testing::Values(RunningInstance{"Shown", Build::Standard, true, false},
                                           RunningInstance{"InTheTray", Build::StartHidden, false, false},
                                           RunningInstance{"MultiWindow", Build::MultiWindow, true, true}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

}  // namespace
}  // namespace tovi::e2e
