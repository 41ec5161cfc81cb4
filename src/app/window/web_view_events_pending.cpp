// Placeholder bodies of the web view hooks until their handlers are written: pop-ups are refused
// and downloads go where the engine proposes.
#include "app/window/web_view_events.h"

namespace tovi::app {

shell::NewWindowResponse handle_new_window_request(const NewWindowContext&, const std::string&,
                                                   const shell::PopupFeatures&) {
  return shell::NewWindowDeny{};
}

bool handle_download_event(const DownloadHandlerContext&, shell::Window&, shell::DownloadEvent&) { return true; }

}  // namespace tovi::app
