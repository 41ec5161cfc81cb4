// Entry of tovi-melowyn: the Linux desktop (GTK backend and its plugins) under the start-up sequence.
#include "lib/plugins.h"
#include "lib/run_app.h"
#include "shell/gtk/gtk_backend.h"

namespace {

// The executable's own main. The start-up sequence ends the process itself.
[[noreturn]] void app_main() {
  tovi::shell::gtk::GtkBackend backend;
  tovi::lib::BasicPluginFactory plugins;
  tovi::lib::run(tovi::lib::default_startup(backend, plugins));
}

}  // namespace

int main() { app_main(); }
