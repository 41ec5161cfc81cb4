// The light or dark look: GTK's dark preference, one setting for the whole process, which
// WebKitGTK also reads for the pages' prefers-color-scheme.
#pragma once

#include <optional>

#include "shell/theme.h"

namespace tovi::shell::gtk {

// Sets the process's dark preference for `theme`; nullopt goes back to the desktop's own value.
void apply_prefer_dark(std::optional<Theme> theme);

// The theme the desktop shows: dark when it prefers dark or its theme's name says so.
Theme desktop_theme();

}  // namespace tovi::shell::gtk
