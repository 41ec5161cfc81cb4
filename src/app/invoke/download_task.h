// The `download_file` command: fetches a file with the page's cookies, user agent and referrer,
// follows at most 10 redirects by hand, saves the body under a free name in the download folder,
// removes what it wrote when the transfer breaks off, and keeps the user informed with toasts.
//
// The transfer itself runs on the application's one transfer loop (app/downloads); the short
// steps between requests (folder, cookies, toasts) run as tasks. No thread waits for the network.
#pragma once

#include "app/invoke/argument_records.h"
#include "shell/invoke.h"
#include "shell/window.h"

namespace tovi::shell {
class App;
}

namespace tovi::app {

inline constexpr unsigned kMaxDownloadRedirects = 10;
inline constexpr unsigned kMaxFileCreationAttempts = 100;

// The answer when the application ends while the download runs.
inline constexpr std::string_view kDownloadCancelledText = "Download cancelled: the application is closing";
// Follows "Failed to finish writing file: " when the file, or its folder, was removed while the
// body was written.
inline constexpr std::string_view kFileGoneText = "the file is gone: it or its folder was removed during the download";

// Starts the download and returns once its first request is under way (or it has failed before
// that); `responder` gets null or the error text for the page when the download ends.
void start_download(shell::App& app, shell::WindowHandle window, DownloadFileParams params,
                    shell::Responder responder);

}  // namespace tovi::app
