/*
 * Tests the identifier rules as a table, then the send command through a fake app with a recording
 * plugin registered, and finally the close command. The table covers both length limits, the
 * allowed punctuation, and bytes outside the character set. The fixture's helper turns the
 * callback-based command into a plain return value. It can do so only because the recording plugin
 * answers before `show` returns. A plugin that answered later would leave the helper with "not
 * answered".
 */
#include "app/notification/notification_commands.h"

#include <gtest/gtest.h>

#include "app/notification/notification_id.h"
#include "app/notification/recording_notifier_for_tests.h"
#include "fake_shell.h"

namespace tovi::app {
namespace {

constexpr std::string_view kLengthError = "Notification id must be 1-64 characters";
constexpr std::string_view kCharacterError = "Notification id must be alphanumeric, '-' or '_'";

TEST(NotificationId, Rules) {
  std::string two_byte_letters;
  // That is 33 letters but 66 bytes, so the length rule rejects it before any character is
  // checked.
  for (int i = 0; i < 33; ++i) two_byte_letters += "\xC3\xA9";  // 66 bytes of "é"
  struct Case {
    std::string id;
    std::string_view error;  // empty: valid
  };
  // The bounds are 65 bytes, which fails, and 61 + 3 = 64 bytes, which passes.
  const Case cases[] = {
      {"", kLengthError},
      {std::string(65, 'a'), kLengthError},
      {std::string(61, 'a') + "9-_", ""},
      {"chat-42_x", ""},
      {"a b", kCharacterError},
      {"a.b", kCharacterError},
      {"caf\xC3\xA9", kCharacterError},
      {two_byte_letters, kLengthError},
  };
  for (const auto& c : cases) {
    const auto result = validate_notification_id(c.id);
    if (c.error.empty()) {
      EXPECT_TRUE(result.ok()) << c.id;
    } else {
      ASSERT_FALSE(result.ok()) << c.id;
      EXPECT_EQ(result.error(), c.error) << c.id;
    }
  }
}

struct NotificationFixture : ::testing::Test {
  // The outcome the command answers with (the recording plugin answers at once).
  Result<NotificationOutcome> send(const NotificationParams& params) {
    std::optional<Result<NotificationOutcome>> answered;
    // The callback captures `answered` by reference, which is sound only because the answer
    // arrives before `send_notification` returns.
    send_notification(*app, params, [&](Result<NotificationOutcome> outcome) { answered = std::move(outcome); });
    if (!answered) return unexpected(std::string("not answered"));
    return std::move(*answered);
  }
  void SetUp() override {
    shell::AppBuilder builder;
    // The plugin is registered before the app is built, so the command's lookup by name finds it.
    builder.plugin(notifier);
    app = std::make_shared<shell::fake::FakeApp>(std::move(builder));
  }
  std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
  std::shared_ptr<shell::fake::FakeApp> app;
};

TEST_F(NotificationFixture, ShowsTextsUnchangedAndReportsNoClicks) {
  // Empty title, body and icon are accepted, because only the identifier is checked.
  auto outcome = send({"n1", "", "", ""});
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(write_notification_outcome(*outcome), R"({"nativeClick":false,"suppressed":false})");
  // Quotes and a newline must arrive at the plugin as given, with no escaping.
  ASSERT_TRUE(send({"n2", "Title \"q\"", "line\nbreak", "icon.png"}).ok());
  ASSERT_EQ(notifier->shown.size(), 2u);
  EXPECT_EQ(notifier->shown[1].title, "Title \"q\"");
  EXPECT_EQ(notifier->shown[1].body, "line\nbreak");
  EXPECT_EQ(notifier->shown[1].icon, "icon.png");
}

TEST_F(NotificationFixture, BadIdShowsNothing) {
  auto outcome = send({"bad id", "t", "b", ""});
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), kCharacterError);
  // Nothing recorded shows that validation happens before the plugin is called.
  EXPECT_TRUE(notifier->shown.empty());
}

TEST_F(NotificationFixture, ServiceFailureCarriesItsText) {
  // With `fail_with` set, the plugin answers with the error and records nothing.
  notifier->fail_with = "no server";
  auto outcome = send({"n1", "t", "b", ""});
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), "Failed to show notification: no server");
}

TEST(CloseNotification, OnlyChecksTheId) {
  EXPECT_TRUE(close_notification("n1").ok());
  ASSERT_FALSE(close_notification("").ok());
  EXPECT_EQ(close_notification("").error(), kLengthError);
}

}  // namespace
}  // namespace tovi::app
