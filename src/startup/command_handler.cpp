// The command handler of the invoke bridge: the application's native commands.
#include "app/invoke/dispatcher.h"
#include "startup/handlers.h"

namespace tovi::startup {

shell::CommandHandler make_command_handler() { return app::dispatch_command; }

}  // namespace tovi::startup
