// Downloads the engine starts by itself, handed to the download hook of their window.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/gtk/glib_ownership.h"

namespace tovi::shell::gtk {

class GtkApp;

// Connected while the returned connection lasts.
[[nodiscard]] ScopedSignal connect_downloads(WebKitWebContext* context, GtkApp& app);

}  // namespace tovi::shell::gtk
