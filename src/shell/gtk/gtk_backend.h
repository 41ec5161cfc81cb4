// The GTK 3 + WebKitGTK 4.1 backend of the shell interface.
#pragma once

#include "shell/app_builder.h"

namespace tovi::shell::gtk {

class GtkBackend : public Backend {
 public:
  // Initialises GTK on the calling thread, which becomes the main thread; fails without a display.
  Result<std::shared_ptr<App>> build(AppBuilder builder, AppContext&& context) override;
};

}  // namespace tovi::shell::gtk
