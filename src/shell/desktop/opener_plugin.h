// The link-opener plugin: opens web, mail and telephone addresses with the desktop's default
// handler, and optionally puts a click listener for links into every page.
#pragma once

#include <memory>

#include "shell/plugin.h"

namespace tovi::shell::desktop {

inline constexpr std::string_view kOpenerPluginName = "opener";

std::shared_ptr<Plugin> make_opener_plugin(bool page_link_handler);

}  // namespace tovi::shell::desktop
