// The setup hook: runs once when the event loop is ready, before any application window exists.
#include "startup/context/context_builder.h"
#include "startup/handlers.h"
#include "startup/setup/setup_app.h"
#include "shell/image_file/image_file.h"

namespace tovi::startup {

// The hook owns the moved captures and copies them into new SetupInputs on every call, so running
// it does not use them up. The capability document is fetched when the hook runs, and the shell's
// tray id is the fixed kShellTrayId.
shell::SetupHook make_setup_hook(SetupCaptures captures) {
  return [captures = std::move(captures)](shell::App& app) -> Status<> {
    return setup_app(app, SetupInputs{
                              .shell_config = captures.shell_config,
                              .tovi_config = captures.tovi_config,
                              .activation_shortcut = captures.activation_shortcut,
                              .visibility_handled = captures.visibility_handled,
                              .tray_enabled = captures.tray_enabled,
                              .fullscreen = captures.fullscreen,
                              .multi_window = captures.multi_window,
                              .start_hidden = captures.start_hidden,
                              .capability_document = capability_document(),
                              .shell_tray_id = std::string(kShellTrayId),
                              .make_global_shortcut_plugin = captures.make_global_shortcut_plugin,
                              .read_image_file = &shell::read_image_file,
                          });
  };
}

}  // namespace tovi::startup
