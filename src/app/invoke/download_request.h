// What one download request carries besides its address: the page's cookies for that address,
// its user agent, and a Referer computed by the strict-origin-when-cross-origin rule.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/downloads/transfer_loop.h"
#include "url/url.h"

namespace tovi::shell {
class Window;
}

namespace tovi::app {

// The longest user agent a download sends; a longer one fails the download before any request.
// Real ones are a few hundred bytes. This is the longest header line libcurl takes from a server,
// and leaves the request head well within what libcurl builds: a head beyond that fails there
// with nothing but "Out of memory".
inline constexpr std::size_t kMaxUserAgentBytes = 100 * 1024;

// No control characters other than tab.
bool is_valid_header_value(std::string_view value);

// The page address the page claims, normalized, when it has the origin of the address the web
// view itself shows (which must be http or https); otherwise none. A page can only name its own origin.
std::optional<std::string> trusted_page_url(const std::optional<std::string>& page_url,
                                            const std::optional<url::Url>& current);

// The site of an address as browsers compare them for cookies: its scheme and its registrable
// domain (by the Public Suffix List), or its host where it has none (an IP address, localhost).
std::string schemeful_site(const url::Url& address);

// "name=value; name=value" from the web view's cookies for `address`, in its order; none when the
// query fails, finds no cookie, or the result is not a valid header value. As for a link the
// user follows (a top-level navigation by GET): SameSite=Strict cookies go only when `same_site`,
// that is when the request is same-site with the page that started it.
std::optional<std::string> cookie_header(shell::Window& window, const url::Url& address, bool same_site);

// The whole header set of one request: Cookie, User-Agent (when a valid value) and Referer.
HttpHeaders download_request_headers(const std::optional<std::string>& cookie,
                                     const std::optional<std::string>& user_agent,
                                     const std::optional<std::string>& referrer_source, const url::Url& address);

}  // namespace tovi::app
