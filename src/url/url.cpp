// Component getters and the origin; parsing is in parser.cpp.
#include "url/url.h"

#include "url/parse_error.h"
#include "url/scheme.h"

namespace tovi::url {

using detail::SchemeType;

namespace detail {

// The switch has no default, so every enumerator returns its own text and only a value outside the
// enum reaches "invalid URL". The tests compare these texts exactly, so changing one changes what
// parse_or_error reports.
std::string_view error_text(ParseError error) {
  switch (error) {
    case ParseError::none: return "no error";
    case ParseError::relative_without_base: return "relative URL without a base";
    case ParseError::relative_with_opaque_base: return "relative URL with a cannot-be-a-base base";
    case ParseError::empty_host: return "empty host";
    case ParseError::invalid_port: return "invalid port number";
    case ParseError::invalid_ipv4: return "invalid IPv4 address";
    case ParseError::invalid_ipv6: return "invalid IPv6 address";
    case ParseError::invalid_domain_character: return "invalid domain character";
    case ParseError::invalid_domain: return "invalid international domain name";
    case ParseError::too_long: return "URLs more than 4 GB are not supported";
  }
  return "invalid URL";
}

}  // namespace detail

// The -1 that detail::default_port gives for file and non-special schemes becomes nullopt: "ftp"
// gives 21, "file" and "gopher" give nullopt.
std::optional<uint16_t> Url::default_port(std::string_view scheme) {
  const int port = detail::default_port(detail::scheme_type(scheme));
  if (port < 0) return std::nullopt;
  return static_cast<uint16_t>(port);
}

std::string Url::href_without_credentials() const {
  return href_.substr(0, username_begin_) + href_.substr(host_begin_);
}

// scheme_end_ is the offset of the ":", so one more byte includes it.
std::string Url::protocol() const { return href_.substr(0, scheme_end_ + 1); }

std::string_view Url::scheme() const { return std::string_view(href_).substr(0, scheme_end_); }

std::string_view Url::username() const {
  return std::string_view(href_).substr(username_begin_, username_end_ - username_begin_);
}

std::string_view Url::password() const {
  // A password exists only when password_end_ lies past username_end_; the byte at username_end_
  // is the ":" separator, skipped by the +1.
  if (password_end_ <= username_end_) return {};
  return std::string_view(href_).substr(username_end_ + 1, password_end_ - username_end_ - 1);
}

std::string Url::host() const {
  std::string result = hostname();
  if (port_ >= 0) {
    result.push_back(':');
    result += std::to_string(port_);
  }
  return result;
}

std::string Url::hostname() const { return href_.substr(host_begin_, host_end_ - host_begin_); }

bool Url::has_host() const { return has_host_; }

std::optional<uint16_t> Url::port() const {
  if (port_ < 0) return std::nullopt;
  return static_cast<uint16_t>(port_);
}

std::optional<uint16_t> Url::port_or_default() const {
  if (port_ >= 0) return static_cast<uint16_t>(port_);
  return default_port(scheme());
}

std::string Url::pathname() const {
  // The path ends at "?" if present, else at "#", else at the end of href_.
  const uint32_t end = query_begin_ != npos ? query_begin_ : fragment_begin_ != npos ? fragment_begin_ : href_.size();
  return href_.substr(path_begin_, end - path_begin_);
}

std::optional<std::string_view> Url::query() const {
  if (query_begin_ == npos) return std::nullopt;
  const uint32_t end = fragment_begin_ != npos ? fragment_begin_ : href_.size();
  return std::string_view(href_).substr(query_begin_ + 1, end - query_begin_ - 1);
}

std::optional<std::string_view> Url::fragment() const {
  if (fragment_begin_ == npos) return std::nullopt;
  return std::string_view(href_).substr(fragment_begin_ + 1);
}

std::string Url::search() const {
  const auto text = query();
  if (!text || text->empty()) return {};
  return href_.substr(query_begin_, text->size() + 1);  // with its "?"
}

std::string Url::hash() const {
  const auto text = fragment();
  if (!text || text->empty()) return {};
  return href_.substr(fragment_begin_);  // with its "#"
}

std::string Url::origin() const {
  switch (static_cast<SchemeType>(scheme_type_)) {
    case SchemeType::http:
    case SchemeType::https:
    case SchemeType::ws:
    case SchemeType::wss:
    case SchemeType::ftp:
      return std::string(scheme()) + "://" + host();
    case SchemeType::file:
      return "null";
    case SchemeType::not_special:
      break;
  }
  // Any other scheme, or a blob whose path does not parse as an http or https URL, gives "null".
  if (scheme() == "blob") {
    // A blob URL carries the origin of the http(s) URL that its path holds.
    const auto inner = parse(pathname());
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
  }
  return "null";
}

bool Url::is_special() const { return scheme_type_ != static_cast<uint8_t>(SchemeType::not_special); }

bool Url::has_opaque_path() const { return opaque_path_; }

}  // namespace tovi::url
