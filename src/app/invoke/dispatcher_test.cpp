/*
 * Drives dispatch_command through a FakeApp built with a RecordingNotifier plugin and the
 * dispatcher as its invoke handler, with two windows: "tovi", where badges are shown, and
 * "tovi-1", which most tests call from. Each test sends commands by name with JSON arguments. It
 * checks the answer the page gets (answered, ok, payload text) and the state the call left behind:
 * shown notifications, the stored badge counter, each window's badge, zoom, theme and navigation
 * log. Some commands answer only after the app's executor runs its ready tasks, so those tests
 * call run_ready before reading app->answers.
 */
#include "app/invoke/dispatcher.h"

#include <gtest/gtest.h>

#include "app/invoke/badge_commands.h"
#include "app/notification/recording_notifier_for_tests.h"
#include "fake_shell.h"

namespace tovi::app {
namespace {

using shell::fake::FakeApp;
using shell::fake::InvokeAnswer;

struct DispatcherFixture : ::testing::Test {
  void SetUp() override {
    shell::AppBuilder builder;
    builder.plugin(notifier).invoke_handler(dispatch_command);
    app = std::make_shared<FakeApp>(std::move(builder));
    for (const char* label : {"tovi", "tovi-1"}) {
      shell::WindowOptions options;
      options.label = label;
      options.url = shell::ExternalUrl{"https://app.example/"};
      ASSERT_TRUE(app->build_window(std::move(options)).ok());
    }
    // badge_count() is read without any app, so the counter lives outside this fixture; clearing
    // it here starts every test at zero with no badge shown.
    ASSERT_TRUE(clear_dock_badge(*app).ok());
  }

  std::shared_ptr<shell::fake::FakeWindow> window(std::string_view label = "tovi") { return app->fake_window(label); }

  // Passes only when the call was answered successfully with exactly `payload`; commands that
  // return nothing answer with the JSON text null, hence the default.
  void expect_ok(const InvokeAnswer& answer, std::string_view payload = "null") {
    EXPECT_TRUE(answer.answered);
    EXPECT_TRUE(answer.ok) << answer.payload;
    EXPECT_EQ(answer.payload, payload);
  }
  // The error text is compared whole, so any change to a message's wording fails here.
  void expect_error(const InvokeAnswer& answer, std::string_view text) {
    EXPECT_TRUE(answer.answered);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.payload, text);
  }

  std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
  std::shared_ptr<FakeApp> app;
};

// What the page is told for these names is the bridge's (the real permission tables refuse them
// first: the end-to-end tests see that text); the dispatcher itself leaves them unanswered.
TEST_F(DispatcherFixture, UnknownNamesAreLeftToTheBridge) {
  // Near-misses of handled names (a case change, a trailing space, a plugin-qualified name) and an
  // unknown name: matching is exact, the call returns false and the responder never runs, so
  // another handler may still answer.
  for (const char* name : {"Set_Zoom", "set_zoom ", "unknown", "plugin:notification|send_notification"}) {
    SCOPED_TRACE(name);
    bool answered = false;
    shell::InvokeCall call{name, R"({"percent":100})", window(),
                           shell::Responder([&](bool, std::string) { answered = true; })};
    EXPECT_FALSE(dispatch_command(*app, call));
    EXPECT_FALSE(answered);
  }
  // The percent argument was never applied: zoom stays at its starting factor of 1.0.
  EXPECT_EQ(window()->zoom, 1.0);
}

TEST_F(DispatcherFixture, ArgumentErrors) {
  struct Case {
    std::string command;
    std::string args;
    std::string error;
  };
  // 9223372036854775808 is one more than the largest i64, so it fails as an invalid value rather
  // than as a wrong type; a missing required key is reported in the same "invalid args" form as a
  // bad value.
  const Case cases[] = {
      {"send_notification", R"({"params":{"id":"n","title":"t","body":"b"}})",
       "invalid args `params` for command `send_notification`: missing field `icon`"},
      {"send_notification", R"({"params":["n","t","b"]})",
       "invalid args `params` for command `send_notification`: invalid length 3, expected struct "
       "NotificationParams with 4 elements"},
      {"send_notification", "{}",
       "invalid args `params` for command `send_notification`: command send_notification missing required key "
       "params"},
      {"close_notification", R"({"id":7})",
       "invalid args `id` for command `close_notification`: invalid type: integer `7`, expected a string"},
      {"set_dock_badge", R"({"count":2.5})",
       "invalid args `count` for command `set_dock_badge`: invalid type: floating point `2.5`, expected i64"},
      {"set_dock_badge", R"({"count":9223372036854775808})",
       "invalid args `count` for command `set_dock_badge`: invalid value: integer `9223372036854775808`, expected "
       "i64"},
      {"set_dock_badge_label", R"({"label":5})",
       "invalid args `label` for command `set_dock_badge_label`: invalid type: integer `5`, expected a string"},
      {"set_zoom", R"({"percent":"150"})",
       "invalid args `percent` for command `set_zoom`: invalid type: string \"150\", expected f64"},
      {"webview_navigate", "{}",
       "invalid args `action` for command `webview_navigate`: command webview_navigate missing required key action"},
  };
  // A non-zero badge first, so a rejected badge command that still cleared or changed the counter
  // would show in the checks below.
  ASSERT_TRUE(set_dock_badge(*app, 5).ok());
  for (const auto& c : cases) {
    expect_error(app->invoke("tovi", c.command, c.args), c.error);
  }
  EXPECT_TRUE(notifier->shown.empty());
  EXPECT_EQ(badge_count(), 5);  // a rejected call changes nothing
  EXPECT_EQ(window()->badge, 5);
  EXPECT_EQ(window()->zoom, 1.0);
}

TEST_F(DispatcherFixture, Notifications) {
  // The params array is read by position as id, title, body and a fourth field (icon, as the first
  // ArgumentErrors case names); here the answer reports nativeClick and suppressed as false.
  expect_ok(app->invoke("tovi", "send_notification", R"({"params":["n-1","Hi","there",""]})"),
            R"({"nativeClick":false,"suppressed":false})");
  ASSERT_EQ(notifier->shown.size(), 1u);
  EXPECT_EQ(notifier->shown[0].title, "Hi");
  // A '.' is outside the allowed id characters, so the call is refused with this text.
  expect_error(app->invoke("tovi", "send_notification", R"({"params":["n.1","Hi","there",""]})"),
               "Notification id must be alphanumeric, '-' or '_'");
  // From here the notifier refuses, and its text follows the dispatcher's own prefix.
  notifier->fail_with = "no server";
  expect_error(app->invoke("tovi", "send_notification", R"({"params":["n","t","b",""]})"),
               "Failed to show notification: no server");
  expect_ok(app->invoke("tovi", "close_notification", R"({"id":"n-1"})"));
  // An empty id fails the 1-to-64 length rule.
  expect_error(app->invoke("tovi", "close_notification", R"({"id":""})"), "Notification id must be 1-64 characters");
}

TEST_F(DispatcherFixture, BadgeCounter) {
  struct Step {
    std::string command;
    std::string args;
    std::int64_t stored;
    std::optional<std::int64_t> shown;
  };
  // Traced: two increments give 1 and 2; at 99999 an increment leaves it there, so 99999 is the
  // cap; 100000, -5 or a missing count clear both counter and badge. A label never sets the
  // counter (stored stays 0) but shows as a number when, after trimming spaces, it parses with at
  // most one sign: '  42 ' shows 42, '+7' shows 7, while '+-1', words, a bullet, blanks or null
  // show none. Each non-numeric label follows a '5' so its effect is visible.
  const Step steps[] = {
      {"increment_dock_badge", "{}", 1, 1},
      {"increment_dock_badge", "{}", 2, 2},
      {"set_dock_badge", R"({"count":99999})", 99999, 99999},
      {"increment_dock_badge", "{}", 99999, 99999},
      {"set_dock_badge", R"({"count":100000})", 0, std::nullopt},
      {"set_dock_badge", R"({"count":7})", 7, 7},
      {"set_dock_badge", R"({"count":-5})", 0, std::nullopt},
      {"set_dock_badge", R"({"count":3})", 3, 3},
      {"set_dock_badge", "{}", 0, std::nullopt},
      {"set_dock_badge", R"({"count":3})", 3, 3},
      {"clear_dock_badge", "{}", 0, std::nullopt},
      {"set_dock_badge_label", R"({"label":"  42 "})", 0, 42},
      {"set_dock_badge_label", R"({"label":"+7"})", 0, 7},
      {"set_dock_badge_label", R"({"label":"-3"})", 0, -3},
      {"set_dock_badge_label", R"({"label":"new"})", 0, std::nullopt},
      {"set_dock_badge_label", R"({"label":"5"})", 0, 5},
      {"set_dock_badge_label", R"({"label":"\u2022"})", 0, std::nullopt},
      {"set_dock_badge_label", R"({"label":"5"})", 0, 5},
      {"set_dock_badge_label", R"({"label":"   "})", 0, std::nullopt},
      {"set_dock_badge_label", R"({"label":"5"})", 0, 5},
      {"set_dock_badge_label", R"({"label":null})", 0, std::nullopt},
      {"set_dock_badge_label", R"({"label":"+-1"})", 0, std::nullopt},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command + " " + step.args);
    expect_ok(app->invoke("tovi-1", step.command, step.args));
    EXPECT_EQ(badge_count(), step.stored);
    EXPECT_EQ(window()->badge, step.shown);
    EXPECT_FALSE(window("tovi-1")->badge);  // always the main window's badge
  }
}

TEST_F(DispatcherFixture, BadgeLabelLengthCountsCharacters) {
  // Badge at 9 so the word label below can be seen to remove the number.
  ASSERT_TRUE(set_dock_badge(*app, 9).ok());
  std::string sixteen_wide;
  for (int i = 0; i < 16; ++i) sixteen_wide += "\xF0\x9F\x98\x80";  // 16 characters, 64 bytes
  expect_ok(app->invoke("tovi", "set_dock_badge_label", R"({"label":")" + sixteen_wide + R"("})"));
  EXPECT_FALSE(window()->badge);  // a word, not a number
  // Back to 9 so the rejected label below can be seen to leave the display alone.
  ASSERT_TRUE(set_dock_badge(*app, 9).ok());
  // Seventeen ASCII digits: one character over the limit, though far fewer bytes than the accepted
  // label above.
  expect_error(app->invoke("tovi", "set_dock_badge_label", R"({"label":"12345678901234567"})"),
               "Badge label must be 16 characters or fewer");
  // Even a rejected label resets the stored counter to zero, while the badge on screen keeps its
  // number.
  EXPECT_EQ(badge_count(), 0);
  EXPECT_EQ(window()->badge, 9);  // the badge on screen is left as it was
}

TEST_F(DispatcherFixture, BadgeWithoutMainWindowStoresTheCounter) {
  // Showing the badge fails, yet the counter has already been stored as 1 when the error comes
  // back.
  window()->fail_with = "gone";
  expect_error(app->invoke("tovi-1", "increment_dock_badge"), "Failed to set badge count: gone");
  EXPECT_EQ(badge_count(), 1);
  window()->fail_with.reset();
  // With the main window closed, the badge commands fail with "Main window not found".
  ASSERT_TRUE(window()->close().ok());
  ASSERT_FALSE(app->get_window("tovi"));
  for (const char* command : {"increment_dock_badge", "clear_dock_badge", "set_dock_badge"}) {
    expect_error(app->invoke("tovi-1", command), "Main window not found");
  }
  // Even then a count given to set_dock_badge is stored: the counter reads 4 afterwards.
  expect_error(app->invoke("tovi-1", "set_dock_badge", R"({"count":4})"), "Main window not found");
  EXPECT_EQ(badge_count(), 4);
}

TEST_F(DispatcherFixture, Zoom) {
  struct Case {
    std::string percent;
    double factor;
  };
  // The factor is percent / 100 held to 0.3..2.0: 150 gives 1.5, 10 gives 0.1 raised to 0.3, 250
  // gives 2.5 lowered to 2.0, and -1e9 falls to 0.3.
  const Case cases[] = {{"150", 1.5}, {"125.0", 1.25}, {"10", 0.3}, {"250", 2.0}, {"-1e9", 0.3}};
  for (const auto& c : cases) {
    expect_ok(app->invoke("tovi-1", "set_zoom", R"({"percent":)" + c.percent + "}"));
    EXPECT_DOUBLE_EQ(window("tovi-1")->zoom, c.factor) << c.percent;
  }
  // Zoom acts on the calling window only; the main window keeps 1.0.
  EXPECT_EQ(window()->zoom, 1.0);
  window("tovi-1")->fail_with = "engine busy";
  expect_error(app->invoke("tovi-1", "set_zoom", R"({"percent":100})"), "Failed to set zoom: engine busy");
}

TEST_F(DispatcherFixture, Navigation) {
  auto& log = window()->log;
  expect_ok(app->invoke("tovi", "webview_navigate", R"({"action":"reload"})"));
  EXPECT_EQ(log.back(), "reload");
  // Reload is logged at once, while back is queued to the main loop and logged only after
  // run_ready.
  expect_ok(app->invoke("tovi", "webview_navigate", R"({"action":"back"})"));
  app->fake_executor().run_ready();
  EXPECT_EQ(log.back(), "go_back");
  expect_error(app->invoke("tovi", "webview_navigate", R"({"action":"Reload"})"),
               "Unknown webview_navigate action 'Reload' (expected reload|back|forward)");

  // When the step cannot be queued, the page's own history steps instead.
  window()->run_on_main_error = "no main loop";
  expect_ok(app->invoke("tovi", "webview_navigate", R"({"action":"forward"})"));
  ASSERT_FALSE(window()->evaluated.empty());
  EXPECT_EQ(window()->evaluated.back(), "window.history.forward()");

  // A failed reload is only printed.
  window()->fail_with = "gone";
  expect_ok(app->invoke("tovi", "webview_navigate", R"({"action":"reload"})"));
}

TEST_F(DispatcherFixture, ThemeRunsAsATask) {
  // The theme change runs as a queued task, so no answer exists until the executor runs it; the
  // answer is then the last entry of app->answers.
  auto answer = app->invoke("tovi", "update_theme_mode", R"({"mode":"dark"})");
  EXPECT_FALSE(answer.answered);
  app->fake_executor().run_ready();
  expect_ok(*app->answers.back());
  EXPECT_EQ(window()->theme_set, shell::Theme::Dark);
  EXPECT_EQ(window("tovi-1")->theme_set, shell::Theme::Dark);

  window()->fail_with = "gone";  // one failing window does not stop the others
  // 'Dark', an empty mode and 'light' all give Light, so the dark match is case-sensitive and an
  // empty mode is not an error.
  for (const char* mode : {"Dark", "", "light"}) {
    app->invoke("tovi-1", "update_theme_mode", std::string(R"({"mode":")") + mode + "\"}");
    app->fake_executor().run_ready();
    expect_ok(*app->answers.back());
    EXPECT_EQ(window("tovi-1")->theme_set, shell::Theme::Light) << mode;
  }

  // Without arguments, the missing-key error is also delivered only once the task has run.
  app->invoke("tovi", "update_theme_mode");
  app->fake_executor().run_ready();
  expect_error(*app->answers.back(),
               "invalid args `mode` for command `update_theme_mode`: command update_theme_mode missing required key "
               "mode");
}

}  // namespace
}  // namespace tovi::app
