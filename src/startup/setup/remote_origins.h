// The remote addresses that may call the application's commands: one URL pattern per configured
// web origin, "<scheme>://<host>[:<port>]/*".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/config/tovi_config.h"
#include "base/result.h"

namespace tovi::startup {

// The pattern for one configured address. Only literal http and https origins with a host pass:
// "Remote IPC requires a hostname" without a host (checked first), "Remote IPC requires a literal
// HTTP or HTTPS origin" for another scheme or a host holding a pattern character. A default port
// is no port; the colons of an IPv6 host are escaped.
Result<std::string> remote_origin_pattern(std::string_view address);

// The patterns of every window description whose url_type is "web", in order, each once.
Result<std::vector<std::string>> configured_remote_origins(const std::vector<app::WindowConfig>& windows);

}  // namespace tovi::startup
