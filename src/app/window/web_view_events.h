// The web view hooks that every window registers when it is built: pop-up requests and the
// engine's own downloads.
#pragma once

#include <string>

#include "app/config/tovi_config.h"
#include "shell/app.h"
#include "shell/events.h"
#include "shell/settings/shell_config.h"
#include "shell/window.h"
#include "shell/window_options.h"

namespace tovi::app {

// What a web view's new-window hook holds.
struct NewWindowContext {
  shell::ShellConfig shell_config;
  shell::App* app = nullptr;  // the application outlives its windows and their hooks
  ToviConfig tovi_config;
  bool new_window = false;  // "new_window" of the first window description
};

// What a web view's download hook holds.
struct DownloadHandlerContext {
  shell::App* app = nullptr;
};

// Decides whether a page's request for a new window gets one, and builds it.
shell::NewWindowResponse handle_new_window_request(const NewWindowContext& context, const std::string& url,
                                                   const shell::PopupFeatures& features);

// Chooses folder and name of a download the engine starts by itself, and toasts its end.
// False cancels a requested download.
bool handle_download_event(const DownloadHandlerContext& context, shell::Window& window,
                           shell::DownloadEvent& event);

}  // namespace tovi::app
