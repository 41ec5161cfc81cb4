/*
 * Tests the download header helpers against worked examples: the Referer chosen for each source
 * and target pair, the screening of Cookie and User-Agent values, which claimed page addresses are
 * accepted, how cookies are joined and filtered by SameSite, and the site computed for various
 * hosts. The CookieHeader fixture builds one FakeApp window whose cookie list and failure text the
 * tests set directly.
 */
#include "app/invoke/download_request.h"

#include <gtest/gtest.h>

#include "fake_shell.h"

namespace tovi::app {
namespace {

// Lax by default, the kind that is sent on cross-site requests too.
shell::Cookie cookie(std::string name, std::string value, shell::SameSite same_site = shell::SameSite::Lax) {
  shell::Cookie c;
  c.name = std::move(name);
  c.value = std::move(value);
  c.same_site = same_site;
  return c;
}

// Records a test failure for an address that does not parse.
url::Url parse(std::string_view text) {
  auto parsed = url::Url::parse(text);
  EXPECT_TRUE(parsed) << text;
  return *parsed;
}

// The first Referer header, or none when it was left out.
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
  // Traced: same origin keeps path and query but drops credentials and fragment; another host or
  // port gives only the origin; https to http gives none; :80 on http is the default port, so that
  // pair is same-origin and keeps its path; an ftp, unparsable or absent source gives none.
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
  // A tab is a valid header byte, so it is sent unchanged.
  const auto headers = download_request_headers("a=1; b=2", "Agent/1.0\t(x)", std::nullopt, address);
  const HttpHeaders expected{{"Cookie", "a=1; b=2"}, {"User-Agent", "Agent/1.0\t(x)"}};
  EXPECT_EQ(headers, expected);
  // CR LF, a lone LF and DEL each make the user agent invalid; it is then left out, leaving no
  // headers at all.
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

// One window of the fake shell, whose web view answers the cookie queries.
struct CookieHeader : testing::Test {
  // No URL is set, so the window serves only the cookie queries.
  void SetUp() override {
    shell::WindowOptions options;
    options.label = "tovi";
    auto built = app.build_window(std::move(options));
    ASSERT_TRUE(built.ok());
    window = *built;
    fake = app.fake_window("tovi");
  }
  shell::fake::FakeApp app{shell::AppBuilder{}};
  shell::WindowHandle window;
  std::shared_ptr<shell::fake::FakeWindow> fake;
};

TEST_F(CookieHeader, JoinsInTheWebViewsOrder) {
  const auto address = parse("https://a.example/f");

  // No cookies yet: none rather than an empty header.
  EXPECT_FALSE(cookie_header(*window, address, true));
  fake->cookies = {cookie("a", "1"), cookie("b", "2")};
  EXPECT_EQ(cookie_header(*window, address, true), "a=1; b=2");
  // The query uses the download address in its full form.
  EXPECT_EQ(fake->log.back(), "cookies_for https://a.example/f");
  // A CR LF inside a value makes the joined header invalid, so no header at all.
  fake->cookies = {cookie("a", "1\r\nX: y")};
  EXPECT_FALSE(cookie_header(*window, address, true));
  // A failing cookie query yields none, not an error.
  fake->fail_with = "gone";
  EXPECT_FALSE(cookie_header(*window, address, true));
}

// As for a link the user follows: Lax and None cookies go to any site, Strict ones only to the
// page's own site.
TEST_F(CookieHeader, StrictCookiesOnlyForSameSiteRequests) {
  fake->cookies = {cookie("lax", "1"), cookie("strict", "2", shell::SameSite::Strict),
                   cookie("none", "3", shell::SameSite::None)};
  const auto address = parse("https://a.example/f");
  // Joined in the list's order, whatever each cookie's SameSite kind.
  EXPECT_EQ(cookie_header(*window, address, true), "lax=1; strict=2; none=3");
  EXPECT_EQ(cookie_header(*window, address, false), "lax=1; none=3");
  fake->cookies = {cookie("strict", "2", shell::SameSite::Strict)};
  // When every cookie is Strict and the request is cross-site, nothing remains: none, not an empty
  // string.
  EXPECT_FALSE(cookie_header(*window, address, false));
}

TEST(SchemefulSite, SchemeAndRegistrableDomain) {
  struct Case {
    const char* address;
    const char* site;
  };
  // Subdomains and ports collapse to the registrable domain, and co.uk and github.io each count as
  // one suffix. localhost, IPv4 and IPv6 hosts stay as they are, and the punycode host is kept as
  // written.
  const Case cases[] = {
      {"https://a.example.com/x", "https://example.com"},
      {"https://b.a.example.com:8443/x", "https://example.com"},
      {"http://a.example.com/x", "http://example.com"},
      {"https://shop.example.co.uk/", "https://example.co.uk"},
      {"https://user.github.io/", "https://user.github.io"},
      {"https://github.io/", "https://github.io"},
      {"https://localhost:3000/", "https://localhost"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1"},
      {"http://[::1]:8080/", "http://[::1]"},
      {"https://xn--bcher-kva.example/", "https://xn--bcher-kva.example"},
  };
  for (const auto& c : cases) EXPECT_EQ(schemeful_site(parse(c.address)), c.site) << c.address;
}

}  // namespace
}  // namespace tovi::app
