// Tray icons on Linux: StatusNotifierItems through libayatana-appindicator3. The plugin installs
// the tray factory of the GTK backend while the application is built, so every tray icon the
// application creates (the shell's own one included) becomes an indicator.
//
// An indicator has no click of its own: the desktop opens its menu on a click, which is where the
// menu of a tray icon lives anyway. Its secondary activation (a middle click in most panels) is
// reported to the tray icon's handler as a left click, pressed and released, since that is the
// indicator's one direct action. Pointer enter, move and leave and double clicks are never reported.
#pragma once

#include <memory>
#include <string_view>

#include "shell/plugin.h"
#include "shell/tray.h"

namespace tovi::shell::gtk {

inline constexpr std::string_view kTrayPluginName = "tray";

std::shared_ptr<Plugin> make_tray_plugin();

// The AppIndicator behind a tray icon this plugin made, for code that must reach the indicator
// itself (tests); nullptr for any other tray icon.
void* indicator_of(const Tray& tray);

}  // namespace tovi::shell::gtk
