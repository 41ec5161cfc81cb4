// A parsed URL as the WHATWG URL Standard defines it: the "basic URL parser", its serialisation and the
// component getters of the JavaScript URL API.
//
// The URL is kept as its serialisation (href) plus the offsets of each component inside it, so a parsed
// URL is one string and every getter is a view or a small copy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tovi::url {

class Url {
 public:
  // Parses input, relative to base when one is given; nullopt when input is not a valid URL.
  static std::optional<Url> parse(std::string_view input, const Url* base = nullptr);
  // The same, with a short lower-case text saying why input is not a URL (e.g. "relative URL without a base").
  static Result<Url> parse_or_error(std::string_view input, const Url* base = nullptr);

  // The port a special scheme uses when none is written (80 for "http"), nullopt for any other scheme.
  static std::optional<uint16_t> default_port(std::string_view scheme);

  const std::string& href() const { return href_; }  // the serialisation
  std::string href_without_credentials() const;      // the same without user name and password
  std::string protocol() const;                       // "https:"
  std::string_view scheme() const;                    // "https"
  std::string_view username() const;
  std::string_view password() const;
  std::string host() const;      // hostname[:port], IPv6 in brackets; "" when none
  std::string hostname() const;  // "" when none
  bool has_host() const;         // also true for the empty host of "file:///x"
  std::optional<uint16_t> port() const;  // explicit non-default port only
  // The explicit port, or else the scheme's default port.
  std::optional<uint16_t> port_or_default() const;
  std::string pathname() const;  // like the JS URL API
  std::string search() const;    // "?q" or "" when the query is absent or empty
  std::string hash() const;      // "#f" or "" when the fragment is absent or empty
  std::string origin() const;    // "null" for opaque origins
  bool is_special() const;
  bool has_opaque_path() const;  // "mailto:x", "data:..." and the like

  // The query and fragment without their leading "?" / "#"; nullopt when absent.
  std::optional<std::string_view> query() const;
  std::optional<std::string_view> fragment() const;

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend class Parser;
  Url() = default;

  std::string href_;
  // Offsets into href_. The scheme is [0, scheme_end_); the username [username_begin_, username_end_);
  // the password [username_end_ + 1, password_end_) when password_end_ > username_end_; the host
  // [host_begin_, host_end_); the path starts at path_begin_; query_begin_ / fragment_begin_ point at
  // "?" / "#" or are npos.
  uint32_t scheme_end_ = 0;
  uint32_t username_begin_ = 0;
  uint32_t username_end_ = 0;
  uint32_t password_end_ = 0;
  uint32_t host_begin_ = 0;
  uint32_t host_end_ = 0;
  uint32_t path_begin_ = 0;
  uint32_t query_begin_ = npos;
  uint32_t fragment_begin_ = npos;
  int32_t port_ = -1;  // -1 when absent
  bool has_host_ = false;
  bool opaque_path_ = false;
  uint8_t scheme_type_ = 0;  // see SchemeType in the implementation

  static constexpr uint32_t npos = UINT32_MAX;
};

}  // namespace tovi::url
