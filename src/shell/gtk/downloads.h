// Downloads the engine starts by itself, handed to the download hook of their window.
#pragma once

#include <webkit2/webkit2.h>

namespace tovi::shell::gtk {

class GtkApp;

void connect_downloads(WebKitWebContext* context, GtkApp& app);

}  // namespace tovi::shell::gtk
