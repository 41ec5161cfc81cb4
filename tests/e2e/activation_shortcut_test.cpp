// The activation shortcut that another program already holds: the program says so in one line of
// its own, without the key-grabbing library's warning beside it.
#include <gtest/gtest.h>

#include <sstream>

#include "app_test.h"
// Xlib after GoogleTest: its macros (None among them) would break GoogleTest's headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef None

namespace tovi::e2e {
namespace {

using ActivationShortcutTest = AppTest;

TEST_F(ActivationShortcutTest, AKeyHeldElsewhereIsReportedInOneLine) {
  // Another program holds Ctrl+Alt+J, the shortcut of this build.
  Display* other_program = XOpenDisplay(nullptr);
  ASSERT_NE(other_program, nullptr);
  XGrabKey(other_program, XKeysymToKeycode(other_program, XK_j), ControlMask | Mod1Mask,
           DefaultRootWindow(other_program), False, GrabModeAsync, GrabModeAsync);
  XSync(other_program, False);

  auto& app = launch(Build::Shortcut);
  ASSERT_TRUE(wait_until_shown(app, kMainTitle, kStartTimeout));
  std::vector<std::string> about_the_key;
  std::istringstream lines(app.stderr_text());
  for (std::string line; std::getline(lines, line);) {
    // The key binding library's own warning names the key as "<Control><Alt>j"; lines the engine
    // may add about other things (an unreachable accessibility bus) are not about the key.
    if (line.find("<Control><Alt>j") != std::string::npos || line.find("Ctrl+Alt+J") != std::string::npos) {
      about_the_key.push_back(line);
    }
  }
  ASSERT_EQ(about_the_key.size(), 1u) << ::testing::PrintToString(about_the_key);
  EXPECT_TRUE(about_the_key[0].starts_with("[Tovi] Failed to bind global shortcut 'Ctrl+Alt+J': ")) << about_the_key[0];
  XCloseDisplay(other_program);
}

}  // namespace
}  // namespace tovi::e2e
