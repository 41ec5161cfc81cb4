// The shell plugins the start-up sequence adds, in their fixed order.
#pragma once

#include "startup/startup_flags.h"
#include "shell/app_builder.h"
#include "shell/platform_plugins.h"
#include "shell/single_instance.h"

namespace tovi::startup {

// Adds, in order: window state (startup_window_state_flags), sign-in loopback, HTTP, shell,
// notification, the link opener without its page link handler and, unless multi_instance, single
// instance with `on_second_instance`.
void add_startup_plugins(shell::AppBuilder& builder, shell::PlatformPlugins& plugins, const StartupFlags& flags,
                         shell::SecondInstanceHandler on_second_instance);

}  // namespace tovi::startup
