// The setup hook: runs once when the event loop is ready, before any application window exists.
#include "lib/handlers.h"

namespace tovi::lib {

shell::SetupHook make_setup_hook(SetupCaptures captures) {
  // Builds nothing yet: no run-time capability, no main window, no tray of the application's own.
  return [captures = std::move(captures)](shell::App&) -> Status<> {
    (void)captures;
    return Ok{};
  };
}

}  // namespace tovi::lib
