#include "startup/setup/remote_origins.h"

#include <algorithm>

#include "shell/permissions/url_pattern.h"
#include "url/url.h"

namespace tovi::startup {

Result<std::string> remote_origin_pattern(std::string_view address) {
  auto parsed = url::Url::parse_or_error(address);
  if (!parsed.ok()) return unexpected(parsed.error());
  const url::Url& url = parsed.value();

  const std::string host = url.hostname();
  // The host is checked before the scheme, so "mailto:" and "file:" addresses fail with the
  // hostname message rather than the scheme one.
  if (host.empty()) return unexpected(std::string("Remote IPC requires a hostname"));
  const std::string_view scheme = url.scheme();
  if (scheme != "http" && scheme != "https") {
    return unexpected(std::string("Remote IPC requires a literal HTTP or HTTPS origin"));
  }
  // Characters that would make the host a pattern rather than one origin.
  if (host.find_first_of("*?(){}\\") != std::string::npos) {
    return unexpected(std::string("Remote IPC requires a literal HTTP or HTTPS origin"));
  }

  std::string pattern(scheme);
  pattern += "://";
  for (char c : host) {
    // Each host colon gets a backslash: "[::1]" becomes "[\:\:1]", while the port separator added
    // below stays plain.
    if (c == ':') pattern += '\\';
    pattern += c;
  }
  if (const auto port = url.port()) pattern += ":" + std::to_string(*port);
  pattern += "/*";

  if (auto checked = shell::permissions::UrlPattern::parse(pattern); !checked.ok()) {
    return unexpected(checked.error());
  }
  return pattern;
}

Result<std::vector<std::string>> configured_remote_origins(const std::vector<app::WindowConfig>& windows) {
  std::vector<std::string> origins;
  for (const app::WindowConfig& window : windows) {
    if (window.url_type != "web") continue;
    auto pattern = remote_origin_pattern(window.url);
    if (!pattern.ok()) return unexpected(pattern.error());
    // The linear search keeps the first-seen order and drops later duplicates of the same pattern.
    if (std::find(origins.begin(), origins.end(), *pattern) == origins.end()) origins.push_back(std::move(*pattern));
  }
  return origins;
}

}  // namespace tovi::startup
