#include "app/invoke/download_request.h"

#include <gtest/gtest.h>

#include "fake_shell.h"

namespace tovi::app {
namespace {

shell::Cookie cookie(std::string name, std::string value) {
  shell::Cookie c;
  c.name = std::move(name);
  c.value = std::move(value);
  return c;
}

url::Url parse(std::string_view text) {
  auto parsed = url::Url::parse(text);
  EXPECT_TRUE(parsed) << text;
  return *parsed;
}

std::optional<std::string> referer_of(const HttpHeaders& headers) {
  for (const auto& [name, value] : headers) {
    if (name == "Referer") return value;
  }
  return std::nullopt;
}

TEST(DownloadReferer, StrictOriginWhenCrossOrigin) {
  struct Case {
    std::optional<std::string> source;
    std::string request;
    std::optional<std::string> referer;
  };
  const Case cases[] = {
      {"https://u:p@a.example/dir/page?q=1#frag", "https://a.example/file.pdf", "https://a.example/dir/page?q=1"},
      {"https://a.example/dir/page", "https://b.example/file.pdf", "https://a.example/"},
      {"https://a.example/dir/page", "http://a.example/file.pdf", std::nullopt},
      {"http://a.example:8080/page", "https://a.example/file.pdf", "http://a.example:8080/"},
      {"http://a.example:80/page", "http://a.example/f", "http://a.example/page"},
      {"https://a.example/", "https://a.example:444/f", "https://a.example/"},
      {"ftp://a.example/page", "https://a.example/f", std::nullopt},
      {"not a url", "https://a.example/f", std::nullopt},
      {std::nullopt, "https://a.example/f", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto headers = download_request_headers(std::nullopt, std::nullopt, c.source, parse(c.request));
    EXPECT_EQ(referer_of(headers), c.referer) << c.source.value_or("(none)") << " -> " << c.request;
  }
}

TEST(DownloadHeaders, CookieAndUserAgent) {
  const auto address = parse("https://a.example/f");
  const auto headers = download_request_headers("a=1; b=2", "Agent/1.0\t(x)", std::nullopt, address);
  const HttpHeaders expected{{"Cookie", "a=1; b=2"}, {"User-Agent", "Agent/1.0\t(x)"}};
  EXPECT_EQ(headers, expected);
  for (const char* bad : {"Agent\r\nX-Injected: 1", "Agent\n", "Agent\x7f"}) {
    EXPECT_TRUE(download_request_headers(std::nullopt, bad, std::nullopt, address).empty()) << bad;
  }
  EXPECT_TRUE(download_request_headers(std::nullopt, std::nullopt, std::nullopt, address).empty());
}

TEST(TrustedPageUrl, OnlyTheShownOrigin) {
  const auto shown = url::Url::parse("https://app.example/inbox");
  struct Case {
    std::optional<std::string> page;
    std::optional<url::Url> current;
    std::optional<std::string> trusted;
  };
  const Case cases[] = {
      {"https://APP.example:443/a b", shown, "https://app.example/a%20b"},
      {"https://evil.example/", shown, std::nullopt},
      {"http://app.example/", shown, std::nullopt},
      {"https://app.example:8443/", shown, std::nullopt},
      {"/relative", shown, std::nullopt},
      {std::nullopt, shown, std::nullopt},
      {"https://app.example/", std::nullopt, std::nullopt},
      {"file:///x", url::Url::parse("file:///y"), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trusted_page_url(c.page, c.current), c.trusted) << c.page.value_or("(none)");
  }
}

TEST(CookieHeader, JoinsInTheWebViewsOrder) {
  shell::fake::FakeApp app{shell::AppBuilder{}};
  shell::WindowSpec spec;
  spec.label = "tovi";
  auto window = app.build_window(std::move(spec));
  ASSERT_TRUE(window.ok());
  auto fake = app.fake_window("tovi");
  const auto address = parse("https://a.example/f");

  EXPECT_FALSE(cookie_header(**window, address));
  fake->cookies = {cookie("a", "1"), cookie("b", "2")};
  EXPECT_EQ(cookie_header(**window, address), "a=1; b=2");
  EXPECT_EQ(fake->log.back(), "cookies_for https://a.example/f");
  fake->cookies = {cookie("a", "1\r\nX: y")};
  EXPECT_FALSE(cookie_header(**window, address));
  fake->fail_with = "gone";
  EXPECT_FALSE(cookie_header(**window, address));
}

}  // namespace
}  // namespace tovi::app
