// The `download_file` command: fetches a file with the page's cookies, user agent and referrer,
// follows at most 10 redirects by hand, saves the body under a free name in the download folder,
// removes what it wrote when the transfer breaks off, and keeps the user informed with toasts.
#pragma once

#include "app/invoke/argument_records.h"
#include "base/result.h"

namespace tovi::shell {
class App;
class Window;
}  // namespace tovi::shell

namespace tovi::app {

inline constexpr unsigned kMaxDownloadRedirects = 10;
inline constexpr unsigned kMaxFileCreationAttempts = 100;

// Blocks its (worker) thread until the download has ended; the error is the text for the page.
Status<> download_file(shell::App& app, shell::Window& window, const DownloadFileParams& params);

}  // namespace tovi::app
