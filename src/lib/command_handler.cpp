// The command handler of the invoke bridge: the application's native commands.
#include "app/invoke/dispatcher.h"
#include "lib/handlers.h"

namespace tovi::lib {

shell::CommandHandler make_command_handler() { return app::dispatch_command; }

}  // namespace tovi::lib
