// How the GTK backend makes tray icons. The tray plugin installs the real one (StatusNotifierItem);
// until then a tray icon is only kept by the application (id, menu, handlers), with nothing shown.
#pragma once

#include <functional>

#include "shell/app.h"
#include "shell/tray.h"

namespace tovi::shell::gtk {

using TrayFactory = std::function<Result<TrayHandle>(App& app, TrayOptions options)>;

// `app` must be the GTK backend's application; false otherwise.
bool set_tray_factory(App& app, TrayFactory factory);

}  // namespace tovi::shell::gtk
