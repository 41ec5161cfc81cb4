// Entry of tovi-melowyn: the Linux desktop (GTK backend and its plugins) under the start-up sequence.
#include "startup/run_app.h"
#include "shell/gtk/plugins/gtk_platform.h"

namespace {

// The executable's own main. The start-up sequence ends the process itself.
[[noreturn]] void app_main() {
  tovi::shell::gtk::GtkPlatform platform;
  tovi::startup::run(tovi::startup::default_startup(platform, platform));
}

}  // namespace

int main() { app_main(); }
