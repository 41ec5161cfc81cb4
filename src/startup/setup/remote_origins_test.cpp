/*
 * Checks remote_origin_pattern against a table of addresses with their expected pattern or exact
 * error text. It also checks how configured_remote_origins filters window descriptions, orders the
 * results, removes duplicates and stops on an error.
 */
#include "startup/setup/remote_origins.h"

#include <gtest/gtest.h>

namespace tovi::startup {
namespace {

struct OriginCase {
  const char* url;
  // This holds the expected pattern when ok is true, and otherwise the expected error message.
  const char* pattern_or_error;
  bool ok;
};

class RemoteOriginPattern : public ::testing::TestWithParam<OriginCase> {};

TEST_P(RemoteOriginPattern, IsDerivedFromTheOriginOnly) {
  const auto& c = GetParam();
  auto pattern = remote_origin_pattern(c.url);
  ASSERT_EQ(pattern.ok(), c.ok) << c.url;
  // Only the side matching ok is compared; ASSERT_EQ above stops the case before dereferencing a
  // failed result.
  EXPECT_EQ(c.ok ? *pattern : pattern.error(), c.pattern_or_error) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoteOriginPattern,
    ::testing::Values(
        OriginCase{"https://app.example.com/inbox?x=1#y", "https://app.example.com/*", true},
        OriginCase{"https://app.example.com:443/", "https://app.example.com/*", true},
        OriginCase{"https://app.example.com:8443/", "https://app.example.com:8443/*", true},
        OriginCase{"http://app.example.com:80/", "http://app.example.com/*", true},
        OriginCase{"http://[::1]:8080/", "http://[\\:\\:1]:8080/*", true},
        OriginCase{"http://127.0.0.1:5173", "http://127.0.0.1:5173/*", true},
        OriginCase{"HTTPS://App.Example.COM", "https://app.example.com/*", true},
        OriginCase{"https://b\xC3\xBC" "cher.example/", "https://xn--bcher-kva.example/*", true},
        OriginCase{"ftp://files.example.com/", "Remote IPC requires a literal HTTP or HTTPS origin", false},
        OriginCase{"mailto:someone@example.com", "Remote IPC requires a hostname", false},
        OriginCase{"file:///srv/app", "Remote IPC requires a hostname", false},
        OriginCase{"https://*.example.com/", "Remote IPC requires a literal HTTP or HTTPS origin", false},
        OriginCase{"https://a{b}.example.com/", "Remote IPC requires a literal HTTP or HTTPS origin", false},
        OriginCase{"app.example.com", "relative URL without a base", false}));

app::WindowConfig window(const char* url, const char* type = "web") {
  app::WindowConfig config;
  config.url = url;
  config.url_type = type;
  return config;
}

TEST(ConfiguredRemoteOrigins, WebWindowsInOrderEachOriginOnce) {
  // The "local" window and the capitalised "Web" type are skipped, since the type match is exact.
  // "a.example:443" repeats the first origin.
  auto origins = configured_remote_origins({window("https://a.example/one"), window("index.html", "local"),
                                            window("https://b.example/"), window("https://a.example:443/two"),
                                            window("ftp://skipped.example/", "Web")});
  ASSERT_TRUE(origins.ok()) << origins.error();
  EXPECT_EQ(*origins, (std::vector<std::string>{"https://a.example/*", "https://b.example/*"}));
}

TEST(ConfiguredRemoteOrigins, OneBadWebAddressFailsTheWhole) {
  // The valid first address does not save the list; the second's error becomes the whole result.
  auto origins = configured_remote_origins({window("https://a.example/"), window("ftp://b.example/")});
  ASSERT_FALSE(origins.ok());
  EXPECT_EQ(origins.error(), "Remote IPC requires a literal HTTP or HTTPS origin");
}

}  // namespace
}  // namespace tovi::startup
