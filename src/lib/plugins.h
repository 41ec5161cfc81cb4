// The shell plugins the start-up sequence adds, in their fixed order, and where they come from.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/startup_flags.h"
#include "shell/app.h"
#include "shell/app_builder.h"
#include "shell/plugin.h"

namespace tovi::lib {

// What a later launch hands to the running instance: its arguments and working directory.
using SecondInstanceCallback =
    std::function<void(shell::App& app, const std::vector<std::string>& args, const std::string& cwd)>;

// Makes the plugins, each with its settings. The platform supplies one (main() picks it); tests use
// a recording one.
class PluginFactory {
 public:
  virtual ~PluginFactory() = default;
  // Restores and saves the window properties selected by `state_flags` (window_state::k* bits) in
  // ".window-state.json".
  virtual std::shared_ptr<shell::Plugin> window_state(uint32_t state_flags) = 0;
  virtual std::shared_ptr<shell::Plugin> sign_in_loopback() = 0;
  virtual std::shared_ptr<shell::Plugin> http() = 0;
  // Opening files and addresses through the operating system ("plugin:shell|open").
  virtual std::shared_ptr<shell::Plugin> shell_open() = 0;
  virtual std::shared_ptr<shell::Plugin> notification() = 0;
  // `page_link_handler`: add the plugin's click listener for links to every page.
  virtual std::shared_ptr<shell::Plugin> opener(bool page_link_handler) = 0;
  // Hands a later launch to the running instance; the later one then ends with status 0.
  virtual std::shared_ptr<shell::Plugin> single_instance(SecondInstanceCallback on_second_instance) = 0;
};

// Adds, in order: window state (startup_window_state_flags), sign-in loopback, HTTP, shell,
// notification, opener (with its page link handler) and, unless multi_instance, single instance with
// `on_second_instance`.
void add_startup_plugins(shell::AppBuilder& builder, PluginFactory& factory, const StartupFlags& flags,
                         SecondInstanceCallback on_second_instance);

// A plugin that is only its name: it offers no command and takes no part in the life of the
// application. That is all the HTTP and sign-in loopback plugins need to be here, since the
// permission tables grant none of their commands.
class NamedPlugin : public shell::Plugin {
 public:
  explicit NamedPlugin(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }

 private:
  std::string name_;
};

// The factory for a platform without plugins of its own: the shell plugin of the shell interface,
// named plugins for the rest.
class BasicPluginFactory : public PluginFactory {
 public:
  std::shared_ptr<shell::Plugin> window_state(uint32_t state_flags) override;
  std::shared_ptr<shell::Plugin> sign_in_loopback() override;
  std::shared_ptr<shell::Plugin> http() override;
  std::shared_ptr<shell::Plugin> shell_open() override;
  std::shared_ptr<shell::Plugin> notification() override;
  std::shared_ptr<shell::Plugin> opener(bool page_link_handler) override;
  std::shared_ptr<shell::Plugin> single_instance(SecondInstanceCallback on_second_instance) override;
};

}  // namespace tovi::lib
