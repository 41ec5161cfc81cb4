/*
 * Checks three things: the toast script text, the escaping rules of the string-literal helper that
 * keep message text inside its quotes, and that `show_toast` reaches a fake window's web view.
 */
#include "app/toast/toast.h"

#include <gtest/gtest.h>

#include "fake_shell.h"
#include "util/js_string.h"

namespace tovi::app {
namespace {

TEST(ToastScript, CallsThePageToastWithTheMessage) {
  EXPECT_EQ(toast_script("Download failed~"), R"(toviToast("Download failed~");)");
  // Non-ASCII text is copied into the literal as-is, not escaped.
  EXPECT_EQ(toast_script("下载失败~"), "toviToast(\"下载失败~\");");
}

TEST(JsStringLiteral, NoTextCanEndTheLiteralEarly) {
  struct Case {
    std::string text;
    std::string literal;
  };
  // The cases cover several rules. A double quote or a backslash is escaped so it cannot close the
  // literal. Line and paragraph separators and control bytes are escaped as well. Single quotes,
  // backticks and `${` stay as they are inside double quotes. An invalid byte becomes U+FFFD.
  const Case cases[] = {
      {R"(");alert(1);(")", R"("\");alert(1);(\"")"},
      {R"(\");alert(1)//)", R"("\\\");alert(1)//")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {"line\u2028sep\u2029", R"("line\u2028sep\u2029")"},
      {std::string("nul\0bell\x07", 9), R"("nul\u0000bell\u0007")"},
      {"'single' `back` ${x}", R"("'single' `back` ${x}")"},
      {"bad\xff", R"("bad\ufffd")"},
      {"", R"("")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(util::js_string_literal(c.text), c.literal);
  }
}

TEST(ShowToast, HandsTheScriptToTheWindowAndSurvivesARefusal) {
  shell::fake::FakeApp app(shell::AppBuilder{});
  shell::WindowOptions options;
  options.label = "tovi";
  ASSERT_TRUE(app.build_window(std::move(options)).ok());
  const auto window = app.fake_window("tovi");

  show_toast(*window, "Start downloading~");
  EXPECT_EQ(window->evaluated, std::vector<std::string>{R"(toviToast("Start downloading~");)"});

  // The fake web view now refuses evaluation. The test passes as long as `show_toast` returns
  // normally.
  window->fail_with = "web view gone";
  show_toast(*window, "Download failed~");  // reported as a diagnostic line only
}

}  // namespace
}  // namespace tovi::app
