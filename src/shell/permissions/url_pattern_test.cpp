/*
 * Parameterised GoogleTest suites for UrlPattern. UrlPatternMatch parses each pattern and URL and
 * checks the match result against the expected value. UrlPatternRefused checks that each pattern
 * fails to parse with an error containing both the named construct and the pattern text itself.
 * The C++ literals double each backslash, so "\\:" in a case is the pattern text "\:".
 */
#include "shell/permissions/url_pattern.h"

#include <gtest/gtest.h>

#include <ostream>

#include "url/url.h"

namespace tovi::shell::permissions {
namespace {

// One row: the pattern text, the URL text, and whether the pattern must match the URL.
struct MatchCase {
  std::string_view pattern;
  std::string_view url;
  bool matches;
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to show a failing parameter as
// "pattern vs url" rather than as raw bytes.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.pattern << " vs " << c.url; }

class UrlPatternMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(UrlPatternMatch, MatchesAsTheStandardDoes) {
  const MatchCase& c = GetParam();
  auto pattern = UrlPattern::parse(c.pattern);
  // Stops the case when the pattern does not parse and prints the parser's message, so a parse
  // failure is never reported as a wrong match.
  ASSERT_TRUE(pattern.ok()) << pattern.error();
  auto url = url::Url::parse(c.url);
  // The URL must parse as well; its text is printed when it does not.
  ASSERT_TRUE(url.has_value()) << c.url;
  EXPECT_EQ(pattern->matches(*url), c.matches) << c.pattern << " vs " << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlPatternMatch,
    testing::Values(
        // The origin patterns the setup hook derives: every path, query and fragment of the origin.
        MatchCase{"https://app.example.com/*", "https://app.example.com/", true},
        MatchCase{"https://app.example.com/*", "https://app.example.com/deep/path?q=1#top", true},
        MatchCase{"https://app.example.com/*", "https://APP.Example.com:443/x", true},
        // Another scheme, host or port is another origin.
        MatchCase{"https://app.example.com/*", "http://app.example.com/", false},
        MatchCase{"https://app.example.com/*", "https://app.example.com:8443/", false},
        MatchCase{"https://app.example.com/*", "https://evil.example.com/", false},
        MatchCase{"https://app.example.com/*", "https://app.example.com.evil.net/", false},
        MatchCase{"https://app.example.com/*", "https://evilapp.example.com/", false},
        MatchCase{"https://app.example.com/*", "tovi://localhost/index.html", false},
        // An explicit port, and the default port written out, which is the same as none.
        MatchCase{"https://app.example.com:8443/*", "https://app.example.com:8443/a", true},
        MatchCase{"https://app.example.com:8443/*", "https://app.example.com/a", false},
        MatchCase{"https://app.example.com:443/*", "https://app.example.com/a", true},
        MatchCase{"http://127.0.0.1:8080/*", "http://127.0.0.1:8080/", true},
        // IPv6 literal with escaped colons.
        MatchCase{"http://[\\:\\:1]:8080/*", "http://[::1]:8080/page", true},
        MatchCase{"http://[\\:\\:1]:8080/*", "http://[::2]:8080/page", false},
        // Case of scheme and host does not matter, case of the path does.
        MatchCase{"HTTPS://App.Example.COM/Docs/*", "https://app.example.com/Docs/a", true},
        MatchCase{"https://app.example.com/Docs/*", "https://app.example.com/docs/a", false},
        // Wildcards elsewhere and literal paths.
        MatchCase{"https://*.example.com/*", "https://a.b.example.com/", true},
        MatchCase{"https://*.example.com/*", "https://example.com/", false},
        MatchCase{"https://app.example.com/", "https://app.example.com/", true},
        MatchCase{"https://app.example.com/", "https://app.example.com/x", false},
        // Unwritten search and hash match anything after a written path; a written search fixes it.
        MatchCase{"https://app.example.com/a", "https://app.example.com/a?x#y", true},
        MatchCase{"https://app.example.com/a?x=1", "https://app.example.com/a?x=1", true},
        MatchCase{"https://app.example.com/a?x=1", "https://app.example.com/a?x=2", false},
        MatchCase{"https://app.example.com/a?x=1", "https://app.example.com/a?x=1#h", true},
        MatchCase{"https://app.example.com/a#h", "https://app.example.com/a#h", true},
        MatchCase{"https://app.example.com/a#h", "https://app.example.com/a?q#h", false},
        // Nothing written after the host: any port and path.
        MatchCase{"https://app.example.com", "https://app.example.com:9000/x", true},
        // Credentials are wildcards unless written.
        MatchCase{"https://app.example.com/*", "https://user:pw@app.example.com/", true},
        MatchCase{"https://user@app.example.com/*", "https://other@app.example.com/", false},
        // Escaped special characters are literal.
        MatchCase{"https://app.example.com/a\\+b\\*", "https://app.example.com/a+b*", true},
        MatchCase{"https://app.example.com/a\\+b\\*", "https://app.example.com/a+bc", false}));

// One row: a pattern that must fail, and a fragment its error must contain.
struct RefusedCase {
  std::string_view pattern;
  std::string_view says;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.pattern; }

class UrlPatternRefused : public testing::TestWithParam<RefusedCase> {};

// The second check holds because error_text quotes the whole pattern in every message.
TEST_P(UrlPatternRefused, NamesWhatIsNotSupported) {
  auto pattern = UrlPattern::parse(GetParam().pattern);
  ASSERT_FALSE(pattern.ok()) << GetParam().pattern;
  EXPECT_NE(pattern.error().find(GetParam().says), std::string::npos) << pattern.error();
  EXPECT_NE(pattern.error().find(GetParam().pattern), std::string::npos) << pattern.error();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlPatternRefused,
    testing::Values(RefusedCase{"https://app.example.com/:id", "named groups"},
                    RefusedCase{"https://:sub.example.com/*", "named groups"},
                    RefusedCase{"https://app.example.com/(\\d+)", "regular-expression groups"},
                    RefusedCase{"http{s}://app.example.com/*", "groups \"{...}\""},
                    RefusedCase{"https://app.example.com/a+", "modifier \"+\""},
                    RefusedCase{"https://app.example.com/*?", "modifier \"?\""},
                    RefusedCase{"https://app.example.com/a?b?c", "modifier \"?\""},
                    RefusedCase{"http://[::1]:8080/*", "\"\\:\""},
                    RefusedCase{"https://app.example.com:99999/*", "is not a port"},
                    RefusedCase{"https://app.example.com:80a/*", "is not a port"},
                    RefusedCase{"app.example.com/*", "scheme followed by"},
                    RefusedCase{"https:/app.example.com/*", "scheme followed by"},
                    RefusedCase{"", "scheme followed by"},
                    RefusedCase{"https://app.example.com/\\", "escapes nothing"}));

}  // namespace
}  // namespace tovi::shell::permissions
