#include "startup/plugins.h"

#include "shell/core_plugins.h"

namespace tovi::startup {

void add_startup_plugins(shell::AppBuilder& builder, shell::PlatformPlugins& plugins, const StartupFlags& flags,
                         shell::SecondInstanceHandler on_second_instance) {
  builder.plugin(plugins.window_state(startup_window_state_flags(flags.fullscreen)));
  builder.plugin(plugins.sign_in_loopback());
  builder.plugin(plugins.http());
  builder.plugin(shell::make_shell_plugin());
  builder.plugin(plugins.notification());
  // Without its page-side link handler: that handler cancels "_blank" and Ctrl- or Shift-clicks to
  // hand them to a command the permission tables refuse to pages, so they opened nothing. The main
  // page script routes links itself and leaves those to the engine's new-window request.
  builder.plugin(plugins.opener(false));
  if (!flags.multi_instance) builder.plugin(plugins.single_instance(std::move(on_second_instance)));
}

}  // namespace tovi::startup
