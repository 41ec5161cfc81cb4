#include "shell/gtk/gtk_backend.h"

#include <gtk/gtk.h>

#include "shell/context/app_context.h"
#include "shell/desktop/rendering_choice.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/toolkit_gl.h"

namespace tovi::shell::gtk {

Result<std::shared_ptr<App>> GtkBackend::build(AppBuilder builder, AppContext&& context) {
  // The program's name is its window class (both parts), the StartupWMClass of its installed
  // desktop entry: that is how docks tie its windows, and its badge, to the entry. GTK's start-up
  // sets the class from the name, so it is set again after.
  const std::string& name = context.settings.main_binary_name;
  if (!name.empty()) g_set_prgname(name.c_str());
  keep_toolkit_gl_off_without_compositing();
  if (!gtk_init_check(nullptr, nullptr)) return unexpected(std::string("cannot open a display for GTK"));
  if (!name.empty()) gdk_set_program_class(name.c_str());
  auto app = std::make_shared<GtkApp>(std::move(builder), std::move(context));
  // A later launch has handed over and ended inside finish_build by now: it renders nothing.
  if (auto finished = app->finish_build(); !finished.ok()) return unexpected(finished.error());
  desktop::report_machine_rendering();
  return std::shared_ptr<App>(app);
}

}  // namespace tovi::shell::gtk
