// Focused cases beyond the WPT suite (wpt_test.cpp): error texts, the accessors other modules rely on,
// and input that is not valid UTF-8.
#include "url/url.h"

#include <gtest/gtest.h>

namespace tovi::url {
namespace {

TEST(UrlErrors, EachFailureHasItsText) {
  const struct {
    const char* input;
    const char* base;
    const char* error;
  } cases[] = {
      {"example.com/path", nullptr, "relative URL without a base"},
      {"other", "mailto:someone@example.com", "relative URL with a cannot-be-a-base base"},
      {"https://", nullptr, "empty host"},
      {"https://user@/", nullptr, "empty host"},
      {"http://example.com:65536/", nullptr, "invalid port number"},
      {"http://example.com:80a/", nullptr, "invalid port number"},
      {"http://[::1/", nullptr, "invalid IPv6 address"},
      {"http://[1:2:3:4:5:6:7:8:9]/", nullptr, "invalid IPv6 address"},
      {"http://1.2.3.256/", nullptr, "invalid IPv4 address"},
      {"http://0x100000000/", nullptr, "invalid IPv4 address"},
      {"http://exa mple.com/", nullptr, "invalid domain character"},
      {"http://exa%25mple.com/", nullptr, "invalid domain character"},
      {"sc://a<b/", nullptr, "invalid domain character"},
      {"http://xn--a.com/", nullptr, "invalid international domain name"},
  };
  for (const auto& c : cases) {
    std::optional<Url> base;
    if (c.base) base = Url::parse(c.base);
    const auto result = Url::parse_or_error(c.input, base ? &*base : nullptr);
    ASSERT_FALSE(result.ok()) << c.input;
    EXPECT_EQ(result.error(), c.error) << c.input;
    EXPECT_FALSE(Url::parse(c.input, base ? &*base : nullptr)) << c.input;
  }
}

TEST(UrlAccessors, PortsAndDefaults) {
  const struct {
    const char* input;
    std::optional<uint16_t> port;
    std::optional<uint16_t> port_or_default;
    const char* host;
    const char* origin;
  } cases[] = {
      {"https://example.com:443/x", std::nullopt, 443, "example.com", "https://example.com"},
      {"https://example.com:8443/x", 8443, 8443, "example.com:8443", "https://example.com:8443"},
      {"http://[::1]:8080/", 8080, 8080, "[::1]:8080", "http://[::1]:8080"},
      {"ws://h:80", std::nullopt, 80, "h", "ws://h"},
      {"ftp://h:0021/", std::nullopt, 21, "h", "ftp://h"},
      {"sc://h:0/", 0, 0, "h:0", "null"},
      {"sc://h/", std::nullopt, std::nullopt, "h", "null"},
      {"file:///tmp/x", std::nullopt, std::nullopt, "", "null"},
  };
  for (const auto& c : cases) {
    const auto url = Url::parse(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->port(), c.port) << c.input;
    EXPECT_EQ(url->port_or_default(), c.port_or_default) << c.input;
    EXPECT_EQ(url->host(), c.host) << c.input;
    EXPECT_EQ(url->origin(), c.origin) << c.input;
  }
  EXPECT_EQ(Url::default_port("https"), 443);
  EXPECT_EQ(Url::default_port("file"), std::nullopt);
  EXPECT_EQ(Url::default_port("gopher"), std::nullopt);
}

TEST(UrlAccessors, HostPresenceAndOpaquePaths) {
  const struct {
    const char* input;
    bool has_host;
    bool opaque_path;
    bool special;
  } cases[] = {
      {"https://example.com/", true, false, true},
      {"file:///tmp/x", true, false, true},  // an empty host is still a host
      {"mailto:someone@example.com", false, true, false},
      {"tel:+123", false, true, false},
      {"sc:/a/b", false, false, false},
      {"sc://h/a", true, false, false},
  };
  for (const auto& c : cases) {
    const auto url = Url::parse(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->has_host(), c.has_host) << c.input;
    EXPECT_EQ(url->has_opaque_path(), c.opaque_path) << c.input;
    EXPECT_EQ(url->is_special(), c.special) << c.input;
    if (!c.has_host) {
      EXPECT_EQ(url->hostname(), "") << c.input;
    }
  }
}

TEST(UrlAccessors, EmptyQueryAndFragmentDifferFromAbsentOnes) {
  const auto empty = Url::parse("https://h/p?#");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->query(), std::string_view());
  EXPECT_EQ(empty->fragment(), std::string_view());
  EXPECT_EQ(empty->search(), "");
  EXPECT_EQ(empty->hash(), "");
  EXPECT_EQ(empty->href(), "https://h/p?#");

  const auto absent = Url::parse("https://h/p");
  ASSERT_TRUE(absent);
  EXPECT_EQ(absent->query(), std::nullopt);
  EXPECT_EQ(absent->fragment(), std::nullopt);

  const auto full = Url::parse("https://u:pw@h/p?a=1#top");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->query(), "a=1");
  EXPECT_EQ(full->fragment(), "top");
  EXPECT_EQ(full->username(), "u");
  EXPECT_EQ(full->password(), "pw");
}

TEST(UrlAccessors, SerialisationWithoutCredentials) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://u:pw@h:8443/p?a=1#top", "https://h:8443/p?a=1#top"},
      {"http://user@h/", "http://h/"},
      {"http://:secret@h/x", "http://h/x"},
      {"https://h/p@q", "https://h/p@q"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
  };
  for (const auto& [input, expected] : cases) {
    const auto parsed = Url::parse(input);
    ASSERT_TRUE(parsed) << input;
    EXPECT_EQ(parsed->href_without_credentials(), expected) << input;
  }
}

// Callers hand in bytes; bytes that are not UTF-8 become U+FFFD, as a browser's string conversion does,
// so the output is always valid UTF-8 / ASCII.
TEST(UrlInput, InvalidUtf8BecomesReplacementCharacters) {
  const struct {
    std::string input;
    const char* href;  // nullptr: fails
  } cases[] = {
      {"https://h/a\xFF" "b", "https://h/a%EF%BF%BDb"},
      {"https://h/\xE2\x82", "https://h/%EF%BF%BD"},        // truncated sequence: one replacement
      {"https://h/\xED\xA0\x80", "https://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // encoded surrogate
      {"https://h/?\xC0\xAF", "https://h/?%EF%BF%BD%EF%BF%BD"},            // overlong
      {"https://h/#\xF0\x9F\x98\x80", "https://h/#%F0%9F%98%80"},         // valid 4-byte sequence stays
      {"https://h\xFF.com/", nullptr},                                      // U+FFFD is no domain character
      {std::string("https://h/a\0b", 13), "https://h/a%00b"},
  };
  for (const auto& c : cases) {
    const auto url = Url::parse(c.input);
    if (!c.href) {
      EXPECT_FALSE(url) << c.input;
      continue;
    }
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->href(), c.href);
  }
}

TEST(UrlResolve, CopiesOfAParsedUrlWorkAsBases) {
  std::optional<Url> base = Url::parse("https://example.com/dir/page?q#f");
  ASSERT_TRUE(base);
  const Url copy = *base;
  base.reset();
  const struct {
    const char* input;
    const char* href;
  } cases[] = {
      {"other", "https://example.com/dir/other"},
      {"../up", "https://example.com/up"},
      {"?x", "https://example.com/dir/page?x"},
      {"#g", "https://example.com/dir/page?q#g"},
      {"//cdn.example.net/a", "https://cdn.example.net/a"},
      {"", "https://example.com/dir/page?q"},
  };
  for (const auto& c : cases) {
    const auto url = Url::parse(c.input, &copy);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->href(), c.href);
  }
}

TEST(UrlHost, InternationalNamesGoToTheirAsciiForm) {
  const struct {
    const char* input;
    const char* hostname;
  } cases[] = {
      {"https://Bücher.example/", "xn--bcher-kva.example"},
      {"https://faß.de/", "xn--fa-hia.de"},  // nontransitional: ß stays
      {"https://i\xE2\x9D\xA4.ws/", "xn--i-7iq.ws"},  // a symbol IDNA2008 alone would refuse
      {"https://EXAMPLE.com./", "example.com."},
      {"https://%41.com/", "a.com"},
  };
  for (const auto& c : cases) {
    const auto url = Url::parse(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->hostname(), c.hostname);
  }
}

// Once any label is right-to-left, every label must keep the direction rules, ASCII ones and those
// given as "xn--" included: a label may not start with a digit, nor mix directions.
TEST(UrlHost, RightToLeftNamesKeepTheDirectionRulesInEveryLabel) {
  const struct {
    const char* input;
    const char* hostname;  // nullptr: fails
  } cases[] = {
      {"http://0\u00e0.\u05d0/", nullptr},
      {"http://1.\u05d0/", nullptr},
      {"http://43u.\u05d01.host/", nullptr},
      {"http://1.xn--4db/", nullptr},           // the right-to-left label given in its ASCII form
      {"http://xn--0-sfa.xn--4db/", nullptr},   // both labels in their ASCII form
      {"http://\u05d0.1a/", nullptr},            // the digit-led label after the right-to-left one
      {"http://\u0661.\u05d0/", nullptr},       // an Arabic-Indic digit leads a label
      {"http://a\u05d0.b/", nullptr},            // mixed directions in one label
      {"http://\u05d0a.b/", nullptr},
      {"http://a1.\u05d0/", "a1.xn--4db"},
      {"http://\u05d0.com/", "xn--4db.com"},
      {"http://\u05d01.com./", "xn--1-zhc.com."},  // a right-to-left label may end in a digit
      {"http://\u0627\u0661.a/", "xn--mgb0j.a"},
      {"http://0\u00e0.com/", "xn--0-sfa.com"},  // no right-to-left label: the rules do not apply
      {"http://1a.b\u00fc/", "1a.xn--b-eha"},
  };
  for (const auto& c : cases) {
    const auto url = Url::parse(c.input);
    if (!c.hostname) {
      EXPECT_FALSE(url) << c.input << " gave " << url->hostname();
      continue;
    }
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->hostname(), c.hostname) << c.input;
  }
}

}  // namespace
}  // namespace tovi::url
