/*
 * Drives the core plugins and the shell plugin through a FakeApp holding one window labelled
 * "tovi". Each command is sent as "plugin:<group>|<command>" with JSON arguments, and the test
 * checks the answer's ok flag and payload text. SetUp builds a fresh app and window for every
 * test, so state the tests read and set directly on the fake window (fullscreen, maximized, theme,
 * forced failure) never carries over.
 */
#include "shell/core_plugins.h"

#include <gtest/gtest.h>

#include "fake_shell.h"

namespace tovi::shell {
namespace {

using fake::FakeApp;

struct CorePlugins : ::testing::Test {
  void SetUp() override {
    AppBuilder builder;
    // Registers the same groups an application would: the core ones and the shell one.
    for (auto& plugin : make_core_plugins()) builder.plugin(plugin);
    builder.plugin(make_shell_plugin());
    app = std::make_shared<FakeApp>(std::move(builder));
    WindowOptions options;
    options.label = "tovi";
    ASSERT_TRUE(app->build_window(std::move(options)).ok());
    // Kept so tests can inspect and change the window's state behind the commands' backs.
    window = app->fake_window("tovi");
  }
  fake::InvokeAnswer call(const std::string& command, const std::string& args = "{}") {
    return app->invoke("tovi", command, args);
  }
  std::shared_ptr<FakeApp> app;
  std::shared_ptr<fake::FakeWindow> window;
};

TEST_F(CorePlugins, ShellOpensOnlyWebMailAndPhoneAddresses) {
  struct Case {
    std::string address;
    bool opened;
  };
  // Each case states whether the address must be opened, covering allowed schemes, refused schemes
  // and a relative path.
  const Case cases[] = {
      {"https://example.com/a?b#c", true}, {"http://example.com/", true},   {"mailto:someone@example.com", true},
      {"tel:+15550100", true},             {"file:///etc/passwd", false},   {"javascript:alert(1)", false},
      {"ftp://example.com/", false},       {"/relative/path", false},       {"smb://host/share", false},
  };
  for (const auto& c : cases) {
    app->opened_uris.clear();
    auto answer = call("plugin:shell|open", R"({"path":")" + c.address + R"("})");
    EXPECT_EQ(answer.ok, c.opened) << c.address << ": " << answer.payload;
    // Checks that a refused address never reaches the App, as well as being rejected.
    EXPECT_EQ(app->opened_uris.size(), c.opened ? 1u : 0u) << c.address;
  }
  auto missing = call("plugin:shell|open", "{}");
  // Pins the full message for a missing key, including the command and key names.
  EXPECT_EQ(missing.payload, "invalid args `path` for command `open`: command open missing required key path");
}

TEST_F(CorePlugins, WindowCommandsActOnTheCallingWindow) {
  EXPECT_EQ(call("plugin:window|is_fullscreen").payload, "false");
  EXPECT_TRUE(call("plugin:window|set_fullscreen", R"({"value":true})").ok);
  EXPECT_TRUE(window->fullscreen);
  EXPECT_EQ(call("plugin:window|is_fullscreen").payload, "true");

  auto wrong = call("plugin:window|set_fullscreen", R"({"value":"yes"})");
  EXPECT_FALSE(wrong.ok);
  // rfind from position 0 is a starts-with check, since the rest of the type message is not fixed
  // here.
  EXPECT_EQ(wrong.payload.rfind("invalid args `value` for command `set_fullscreen`: invalid type:", 0), 0u)
      << wrong.payload;

  // Two toggles in a row must flip the state and flip it back.
  call("plugin:window|toggle_maximize");
  EXPECT_TRUE(window->maximized);
  call("plugin:window|toggle_maximize");
  EXPECT_FALSE(window->maximized);

  EXPECT_EQ(call("plugin:window|theme").payload, "\"light\"");
  window->theme_set = Theme::Dark;
  EXPECT_EQ(call("plugin:window|theme").payload, "\"dark\"");

  // A failing window operation answers with its error text.
  window->fail_with = "gone";
  auto failed = call("plugin:window|minimize");
  EXPECT_FALSE(failed.ok);
  // The fake window's error text becomes the rejection payload unchanged.
  EXPECT_EQ(failed.payload, "gone");
}

TEST_F(CorePlugins, PathCommands) {
  struct Case {
    std::string command;
    std::string args;
    bool ok;
    std::string payload;
  };
  // Each case gives the expected ok flag and the exact payload. String results appear quoted as
  // JSON, and errors appear as plain text.
  const Case cases[] = {
      {"join", R"({"paths":["/a","b","../c"]})", true, R"("/a/c")"},
      {"normalize", R"({"path":"/a/./b//c/"})", true, R"("/a/b/c")"},
      {"dirname", R"({"path":"/a/b/c.txt"})", true, R"("/a/b")"},
      {"basename", R"({"path":"/a/b/c.txt","ext":".txt"})", true, R"("c")"},
      {"extname", R"({"path":"/a/b/c.tar.gz"})", true, R"("gz")"},
      {"extname", R"({"path":"/a/b/c"})", false, "`/a/b/c` has no extension"},
      {"is_absolute", R"({"path":"/a"})", true, "true"},
      {"is_absolute", R"({"path":"a"})", true, "false"},
      {"resolve_directory", R"({"directory":"appData","path":"x/y"})", true, R"("/fake/data/com.example.tovi/x/y")"},
      {"resolve_directory", R"({"directory":"download"})", true, R"("/fake/Downloads")"},
      {"resolve_directory", R"({"directory":"appData","path":"../../etc"})", false,
       "the path must stay inside the directory"},
      {"resolve_directory", R"({"directory":"nowhere"})", false,
       "unknown directory `nowhere` (expected home, data, appData or download)"},
      {"join", R"({"paths":"a"})", false,
       "invalid args `paths` for command `join`: invalid type: string \"a\", expected a sequence"},
  };
  for (const auto& c : cases) {
    auto answer = call("plugin:path|" + c.command, c.args);
    EXPECT_EQ(answer.ok, c.ok) << c.command << " " << c.args;
    EXPECT_EQ(answer.payload, c.payload) << c.command << " " << c.args;
  }
}

}  // namespace
}  // namespace tovi::shell
