/*
 * Checks that GL is turned off only when compositing is off and GDK_GL is unset; an empty GDK_GL
 * still counts as the user's choice.
 */
#include "shell/gtk/toolkit_gl.h"

#include <gtest/gtest.h>

namespace tovi::shell::gtk {
namespace {

TEST(ToolkitGlTest, TurnedOffOnlyWithoutCompositingAndWithoutTheUsersChoice) {
  EXPECT_TRUE(toolkit_gl_unwanted({false, "no GPU"}, std::nullopt));
  EXPECT_FALSE(toolkit_gl_unwanted({false, "no GPU"}, std::string("always")));
  EXPECT_FALSE(toolkit_gl_unwanted({false, "no GPU"}, std::string("")));
  EXPECT_FALSE(toolkit_gl_unwanted({true, "GPU"}, std::nullopt));
}

}  // namespace
}  // namespace tovi::shell::gtk
