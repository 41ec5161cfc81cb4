// Without a GPU the views do not composite, and GTK is kept from probing GL (which would load a GL
// driver into the program) unless the user chose for GTK with GDK_GL.
#include <gtest/gtest.h>

#include "app_test.h"

namespace tovi::e2e {
namespace {

struct ToolkitGlCase {
  const char* name;
  const char* user_gdk_gl;  // nullptr: not set
  bool glx_driver_loaded;
};

class ToolkitGlTest : public AppTest, public ::testing::WithParamInterface<ToolkitGlCase> {};

TEST_P(ToolkitGlTest, GtkProbesGlOnlyWhereItCanBeOfUse) {
  if (GetParam().user_gdk_gl) add_environment(std::string("GDK_GL=") + GetParam().user_gdk_gl);
  site().serve_at_root("download.html");
  auto& app = launch();
  ASSERT_TRUE(site().wait_for_report("loaded", kStartTimeout)) << app.stderr_text();
  ASSERT_TRUE(wait_until_shown(app, kMainTitle));
  const std::string log = app.stderr_text();
  if (log.find("[Tovi] Rendering: compositing off") == std::string::npos) {
    GTEST_SKIP() << "this machine has a GPU: the views composite and GTK keeps its GL";
  }
  EXPECT_EQ(maps_file(app.pid(), "/libGLX_mesa"), GetParam().glx_driver_loaded);
  EXPECT_EQ(log.find("Disabled hardware acceleration"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Users, ToolkitGlTest,
    ::testing::Values(ToolkitGlCase{"Unset", nullptr, false}, ToolkitGlCase{"ChosenByTheUser", "", true}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace tovi::e2e
