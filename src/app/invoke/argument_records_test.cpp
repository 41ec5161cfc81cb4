/*
 * Checks both record readers in both forms, reading either the expected values or the exact error
 * text each bad input must produce.
 */
#include "app/invoke/argument_records.h"

#include <gtest/gtest.h>

namespace tovi::app {
namespace {

TEST(NotificationParamsReading, BothForms) {
  struct Case {
    std::string json;
    std::string error;  // empty: reads as id "n", title "t", body "b", icon "i"
  };
  // Each case either reads to the four fixed values or fails with exactly its error text.
  const Case cases[] = {
      {R"({"icon":"i","body":"b","title":"t","id":"n","extra":[1,{"x":2}]})", ""},
      {R"(["n","t","b","i"])", ""},
      {R"({"id":"x","id":"n","title":"t","body":"b","icon":"i"})", ""},  // the last value counts
      {R"({"id":"n","title":"t","body":"b"})", "missing field `icon`"},
      {R"(["n","t","b"])", "invalid length 3, expected struct NotificationParams with 4 elements"},
      {R"(["n","t","b","i","j"])", "invalid length 5, expected fewer elements in array"},
      {R"("n")", "invalid type: string \"n\", expected struct NotificationParams"},
      {R"({"id":5,"title":"t","body":"b","icon":"i"})", "invalid type: integer `5`, expected a string"},
      {R"({"id":"n","title":null,"body":"b","icon":"i"})", "invalid type: null, expected a string"},
      // Arguments are read whole and strictly first, unknown keys included.
      {R"({"id":"n","title":"t","body":"b","icon":"i","extra":[1,]})", "trailing comma"},
      {R"({"id":"n","title":"t","body":"b","icon":"i","extra":"\udc00"})", "lone leading surrogate in hex escape"},
      {R"({"id":"n","title":"t","body":"b","icon":"i","extra":)" + std::string(200, '[') + std::string(200, ']') + "}",
       "recursion limit exceeded"},
  };
  // ASSERT ends the test at the first case whose read result differs from what the case expects.
  for (const auto& c : cases) {
    const auto params = read_notification_params(c.json);
    if (c.error.empty()) {
      ASSERT_TRUE(params.ok()) << c.json << ": " << params.error();
      EXPECT_EQ(params->id, "n");
      EXPECT_EQ(params->title, "t");
      EXPECT_EQ(params->body, "b");
      EXPECT_EQ(params->icon, "i");
    } else {
      ASSERT_FALSE(params.ok()) << c.json;
      EXPECT_EQ(params.error(), c.error) << c.json;
    }
  }
}

TEST(DownloadFileParamsReading, OptionalFields) {
  // "userAgent" is not a field key, so it is skipped like any unknown key, while the null page_url
  // reads as absent.
  auto params = read_download_file_params(
      R"({"url":"https://a/x","filename":"x.pdf","page_url":null,"userAgent":"camel","language":"zh"})");
  ASSERT_TRUE(params.ok()) << params.error();
  EXPECT_EQ(params->url, "https://a/x");
  EXPECT_EQ(params->filename, "x.pdf");
  EXPECT_EQ(params->language, "zh");
  EXPECT_FALSE(params->user_agent);  // only the snake-case key counts
  EXPECT_FALSE(params->page_url);

  // In the array form, null fills an optional slot by position; its length must still be exactly
  // five.
  auto array = read_download_file_params(R"(["u","f",null,"ua","p"])");
  ASSERT_TRUE(array.ok()) << array.error();
  EXPECT_FALSE(array->language);
  EXPECT_EQ(array->user_agent, "ua");
  EXPECT_EQ(array->page_url, "p");

  struct Case {
    std::string json;
    std::string error;
  };
  // Each input must fail, with its exact text.
  const Case errors[] = {
      {R"({"url":"u"})", "missing field `filename`"},
      {R"(["u","f",null,null])", "invalid length 4, expected struct DownloadFileParams with 5 elements"},
      {R"({"url":"u","filename":"f","language":true})", "invalid type: boolean `true`, expected a string"},
      {"null", "invalid type: null, expected struct DownloadFileParams"},
  };
  for (const auto& c : errors) {
    const auto result = read_download_file_params(c.json);
    ASSERT_FALSE(result.ok()) << c.json;
    EXPECT_EQ(result.error(), c.error) << c.json;
  }
}

}  // namespace
}  // namespace tovi::app
