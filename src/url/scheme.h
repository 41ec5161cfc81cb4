// Special schemes and their default ports.
#pragma once

#include <cstdint>
#include <string_view>

namespace tovi::url::detail {

// Url keeps this as a uint8_t in scheme_type_ and casts it back in origin() and is_special();
// not_special is 0, the value a default-built Url holds.
enum class SchemeType : uint8_t { not_special, http, https, ws, wss, ftp, file };

// Switches on the length first, so any input is compared with at most two names. The match is
// exact and case-sensitive: "HTTP" or "https:" give not_special.
constexpr SchemeType scheme_type(std::string_view scheme) {
  switch (scheme.size()) {
    case 2:
      if (scheme == "ws") return SchemeType::ws;
      break;
    case 3:
      if (scheme == "wss") return SchemeType::wss;
      if (scheme == "ftp") return SchemeType::ftp;
      break;
    case 4:
      if (scheme == "http") return SchemeType::http;
      if (scheme == "file") return SchemeType::file;
      break;
    case 5:
      if (scheme == "https") return SchemeType::https;
      break;
    default:
      break;
  }
  return SchemeType::not_special;
}

// -1 when the scheme has no default port (file and non-special schemes).
constexpr int default_port(SchemeType type) {
  switch (type) {
    case SchemeType::http:
    case SchemeType::ws:
      return 80;
    case SchemeType::https:
    case SchemeType::wss:
      return 443;
    case SchemeType::ftp:
      return 21;
    default:
      return -1;
  }
}

}  // namespace tovi::url::detail
