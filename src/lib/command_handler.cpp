// The command handler of the invoke bridge: the application's native commands.
#include "lib/handlers.h"

namespace tovi::lib {

shell::CommandHandler make_command_handler() {
  // No native command is served yet: the bridge answers "Command … not found" for every one.
  return [](shell::App&, shell::InvokeCall&) { return false; };
}

}  // namespace tovi::lib
