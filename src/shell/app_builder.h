// Collects plugins and handlers; a backend turns it and the application context into an App.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "base/result.h"
#include "shell/app.h"
#include "shell/handlers.h"
#include "shell/plugin.h"

namespace tovi::shell {

struct AppContext;

class AppBuilder {
 public:
  AppBuilder& plugin(std::shared_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
  }
  AppBuilder& on_page_load(PageLoadHook hook) {
    page_load_ = std::move(hook);
    return *this;
  }
  AppBuilder& invoke_handler(CommandHandler handler) {
    command_handler_ = std::move(handler);
    return *this;
  }
  AppBuilder& setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
  }
  AppBuilder& on_window_event(WindowEventHandler handler) {
    window_event_ = std::move(handler);
    return *this;
  }

  const std::vector<std::shared_ptr<Plugin>>& plugins() const { return plugins_; }
  const PageLoadHook& page_load_hook() const { return page_load_; }
  const CommandHandler& command_handler() const { return command_handler_; }
  const SetupHook& setup_hook() const { return setup_; }
  const WindowEventHandler& window_event_handler() const { return window_event_; }

 private:
  std::vector<std::shared_ptr<Plugin>> plugins_;
  PageLoadHook page_load_;
  CommandHandler command_handler_;
  SetupHook setup_;
  WindowEventHandler window_event_;
};

// A platform under the shell interface: the GTK backend, or the fake in tests.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual Result<std::shared_ptr<App>> build(AppBuilder builder, AppContext&& context) = 0;
};

}  // namespace tovi::shell
