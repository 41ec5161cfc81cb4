#pragma once

#include <string>

namespace tovi::shell {

// Which requests started from another site's page a browser sends the cookie with.
enum class SameSite {
  None,    // all of them
  Lax,     // top-level navigations by GET only (the default for a cookie that sets nothing)
  Strict,  // none
};

// One cookie of the web view's store, as a request to an address would carry it.
struct Cookie {
  std::string name;
  std::string value;
  std::string domain;
  std::string path;
  bool secure = false;
  bool http_only = false;
  SameSite same_site = SameSite::Lax;
};

}  // namespace tovi::shell
