/*
 * Builds the headers of one download request from what the web view knows. cookie_header joins the
 * view's cookies for the address, leaving out SameSite=Strict ones on cross-site requests, and
 * download_request_headers adds the user agent and a Referer that referer_value reduces by origin
 * and scheme. trusted_page_url and schemeful_site give callers the page address they may rely on
 * and the site used for the same-site decision. is_valid_header_value screens the cookie, user
 * agent and Referer so that no control character other than tab reaches the request.
 */
#include "app/invoke/download_request.h"

#include <libpsl.h>

#include "shell/window.h"

namespace tovi::app {

namespace {

bool is_http_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// Scheme, host and port, a missing port counting as the scheme's default.
bool same_origin(const url::Url& a, const url::Url& b) {
  return a.scheme() == b.scheme() && a.hostname() == b.hostname() && a.port_or_default() == b.port_or_default();
}

// The address without user name, password and fragment (http and https addresses only).
std::string strip_for_referrer(const url::Url& source) {
  std::string text = std::string(source.scheme()) + "://" + source.host() + source.pathname();
  if (const auto query = source.query()) text += "?" + std::string(*query);
  return text;
}

std::optional<std::string> referer_value(const std::optional<std::string>& source_text, const url::Url& address) {
  if (!source_text) return std::nullopt;
  const auto source = url::Url::parse(*source_text);
  if (!source || !is_http_scheme(source->scheme()) || !is_http_scheme(address.scheme())) return std::nullopt;
  if (same_origin(*source, address)) return strip_for_referrer(*source);
  // A secure page's address never goes to a plain-http request.
  if (source->scheme() == "https" && address.scheme() == "http") return std::nullopt;
  return std::string(source->scheme()) + "://" + source->host() + "/";
}

}  // namespace

bool is_valid_header_value(std::string_view value) {
  for (unsigned char c : value) {
    // Bytes from 0x80 up pass, so UTF-8 text is allowed; CR, LF, NUL and DEL are refused.
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

std::optional<std::string> trusted_page_url(const std::optional<std::string>& page_url,
                                            const std::optional<url::Url>& current) {
  if (!page_url || !current) return std::nullopt;
  const auto page = url::Url::parse(*page_url);
  if (!page) return std::nullopt;
  // Only an http or https shown page can vouch, so a file: page yields none even for its own
  // origin.
  if (!is_http_scheme(current->scheme())) return std::nullopt;
  if (!same_origin(*page, *current)) return std::nullopt;
  // href() is the parsed form, with host case folded, default port dropped and spaces escaped.
  return page->href();
}

std::string schemeful_site(const url::Url& address) {
  const std::string host = address.hostname();
  const std::size_t last_label = host.rfind('.') == std::string::npos ? 0 : host.rfind('.') + 1;
  // An IPv6 address, or an IPv4 one (a host whose last label is a number is one).
  const bool is_ip = host.starts_with('[') ||
                     (last_label < host.size() && host.find_first_not_of("0123456789", last_label) == std::string::npos);
  const char* registrable = nullptr;
  if (!is_ip && !host.empty()) {
    // The newest list on the system, else the library's own copy; loaded once for the process.
    static const psl_ctx_t* const suffixes = psl_latest(nullptr);
    // Null when the host has no registrable part, e.g. github.io or localhost, and the host is
    // then used as it is.
    registrable = psl_registrable_domain(suffixes ? suffixes : psl_builtin(), host.c_str());
  }
  return std::string(address.scheme()) + "://" + (registrable ? registrable : host);
}

std::optional<std::string> cookie_header(shell::Window& window, const url::Url& address, bool same_site) {
  auto cookies = window.webview().cookies_for(address.href());
  // A failed query and an empty list both give none.
  if (!cookies.ok() || cookies->empty()) return std::nullopt;
  std::string header;
  for (const auto& cookie : *cookies) {
    if (cookie.same_site == shell::SameSite::Strict && !same_site) continue;
    if (!header.empty()) header += "; ";
    header += cookie.name;
    header += '=';
    header += cookie.value;
  }
  // Checked as a whole: one cookie with a control character drops the whole header, not only that
  // cookie.
  if (header.empty() || !is_valid_header_value(header)) return std::nullopt;
  return header;
}

HttpHeaders download_request_headers(const std::optional<std::string>& cookie,
                                     const std::optional<std::string>& user_agent,
                                     const std::optional<std::string>& referrer_source, const url::Url& address) {
  HttpHeaders headers;
  // The cookie is not checked here, unlike the other two, whose invalid values are left out
  // instead of failing the request.
  if (cookie) headers.emplace_back("Cookie", *cookie);
  if (user_agent && is_valid_header_value(*user_agent)) headers.emplace_back("User-Agent", *user_agent);
  if (auto referer = referer_value(referrer_source, address); referer && is_valid_header_value(*referer)) {
    headers.emplace_back("Referer", std::move(*referer));
  }
  return headers;
}

}  // namespace tovi::app
