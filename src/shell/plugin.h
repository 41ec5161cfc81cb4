// A plugin of the shell: commands under "plugin:<name>|…", page scripts, and a say in the
// application's life. Every hook has a do-nothing default.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/events.h"
#include "shell/invoke.h"
#include "shell/window.h"

namespace tovi::shell {

class App;

class Plugin {
 public:
  virtual ~Plugin() = default;

  // The name in command keys: "plugin:<name>|<command>".
  virtual std::string_view name() const = 0;

  // While the application is built, before the event loop (single instance checks here).
  // An error fails the build.
  virtual Status<> on_build(App&) { return Ok{}; }
  // Scripts for every page's main frame, after the shell's own page object.
  virtual std::vector<std::string> page_scripts() const { return {}; }
  virtual void on_window_created(App&, const WindowHandle&) {}
  virtual void on_window_event(App&, const WindowHandle&, const WindowEvent&) {}
  virtual void on_run_event(App&, const RunEvent&) {}
  // `command` is the part after "|". Return false for a command the plugin does not have (the
  // bridge then answers "not found"); otherwise answer through call.responder, now or later.
  virtual bool on_invoke(App&, std::string_view /*command*/, InvokeCall& /*call*/) { return false; }
};

}  // namespace tovi::shell
