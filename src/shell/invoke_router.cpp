#include "shell/invoke_router.h"


namespace tovi::shell {

void InvokeRouter::route(App& app, InvokeCall call, const CallSource& source) const {
  // Kept so the call can be refused even after a handler moved it away.
  Responder responder = call.responder;

  // Subframes never reach a command, whatever the tables say.
  if (!source.main_frame) {
    responder.reject(not_allowed_error(call.command));
    return;
  }
  if (!authorize_) {
    responder.reject(not_allowed_error(call.command));
    return;
  }
  if (auto allowed = authorize_(call.command, source); !allowed.ok()) {
    responder.reject(allowed.error());
    return;
  }
  if (!call.window) {
    responder.reject("Command " + call.command + " was not called from a window's web view");
    return;
  }

  if (auto plugin_command = split_plugin_command(call.command)) {
    auto plugin = find_plugin_ ? find_plugin_(plugin_command->plugin) : nullptr;
    // The plugin may keep the call; its key must stay readable, so copy the parts first.
    std::string command_name(plugin_command->command);
    std::string key = call.command;
    if (!plugin || !plugin->on_invoke(app, command_name, call)) {
      responder.reject(not_found_error(key));
    }
    return;
  }

  std::string key = call.command;
  if (!handler_ || !handler_(app, call)) responder.reject(not_found_error(key));
}

}  // namespace tovi::shell
