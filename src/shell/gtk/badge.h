// The launcher badge through the Unity launcher API on the session bus, which docks read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"

namespace tovi::shell::gtk {

// `desktop_id` names the application's .desktop file without its extension.
Status<> set_launcher_badge(const std::string& desktop_id, std::optional<std::int64_t> count);

}  // namespace tovi::shell::gtk
