/*
 * Adds the start-up plugins to an AppBuilder in a fixed order, asking a PluginFactory for each
 * one. Also defines BasicPluginFactory, which returns name-only plugins for all except the shell
 * plugin, which comes from the shell.
 */
#include "lib/plugins.h"

#include "shell/core_plugins.h"

namespace tovi::lib {

void add_startup_plugins(shell::AppBuilder& builder, PluginFactory& factory, const StartupFlags& flags,
                         SecondInstanceCallback on_second_instance) {
  // The window-state bits are 32 for a fullscreen start and 23 otherwise.
  builder.plugin(factory.window_state(startup_window_state_flags(flags.fullscreen)));
  builder.plugin(factory.sign_in_loopback());
  builder.plugin(factory.http());
  builder.plugin(factory.shell_open());
  builder.plugin(factory.notification());
  builder.plugin(factory.opener(true));
  // The second-launch callback is moved in only when single instance is added; with multi_instance
  // set, it is dropped.
  if (!flags.multi_instance) builder.plugin(factory.single_instance(std::move(on_second_instance)));
}

// The settings passed to these methods are ignored here: the flags, the opener's bool and the
// callback.
std::shared_ptr<shell::Plugin> BasicPluginFactory::window_state(uint32_t) {
  return std::make_shared<NamedPlugin>("window-state");
}
std::shared_ptr<shell::Plugin> BasicPluginFactory::sign_in_loopback() { return std::make_shared<NamedPlugin>("oauth"); }
std::shared_ptr<shell::Plugin> BasicPluginFactory::http() { return std::make_shared<NamedPlugin>("http"); }
std::shared_ptr<shell::Plugin> BasicPluginFactory::shell_open() { return shell::make_shell_plugin(); }
std::shared_ptr<shell::Plugin> BasicPluginFactory::notification() {
  return std::make_shared<NamedPlugin>("notification");
}
std::shared_ptr<shell::Plugin> BasicPluginFactory::opener(bool) { return std::make_shared<NamedPlugin>("opener"); }
std::shared_ptr<shell::Plugin> BasicPluginFactory::single_instance(SecondInstanceCallback) {
  return std::make_shared<NamedPlugin>("single-instance");
}

}  // namespace tovi::lib
