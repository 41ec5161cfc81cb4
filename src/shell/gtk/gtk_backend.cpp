#include "shell/gtk/gtk_backend.h"

#include <gtk/gtk.h>

#include "shell/context/app_context.h"
#include "shell/gtk/gtk_app.h"

namespace tovi::shell::gtk {

Result<std::shared_ptr<App>> GtkBackend::build(AppBuilder builder, AppContext&& context) {
  if (!gtk_init_check(nullptr, nullptr)) return unexpected(std::string("cannot open a display for GTK"));
  auto app = std::make_shared<GtkApp>(std::move(builder), std::move(context));
  if (auto finished = app->finish_build(); !finished.ok()) return unexpected(finished.error());
  return std::shared_ptr<App>(app);
}

}  // namespace tovi::shell::gtk
