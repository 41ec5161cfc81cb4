#include "shell/gtk/downloads.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"

namespace tovi::shell::gtk {
namespace {

// The destination file that the hook created for a download, as it was then.
struct Reservation {
  std::filesystem::path path;
  dev_t device = 0;
  ino_t inode = 0;
};

struct DownloadState {
  GtkApp* app;
  // Held until the download ends: a pop-up may close before its download does, and the end is
  // still reported (the hook then finds another window for the toast).
  std::shared_ptr<GtkWebWindow> window;
  std::optional<Reservation> reservation;
  bool refused = false;  // cancelled by the hook: it has said what it had to say
  bool failed = false;
  std::vector<ScopedSignal> connections;
};

std::string download_url(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

std::optional<Reservation> reservation_at(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return Reservation{path, info.st_dev, info.st_ino};
}

// Removes the reserved file when it is still the one created for the download. The engine removes
// its destination itself when it fails, and then the free name may already belong to another
// download.
void release(const Reservation& reservation) {
  const auto now = reservation_at(reservation.path);
  if (now && now->device == reservation.device && now->inode == reservation.inode) ::unlink(reservation.path.c_str());
}

// A body shorter than the length the server announced. The engine reports such a cut as a success;
// a chunked body cut between two chunks, or a body that ends with the connection, cannot be told
// from a whole one.
bool cut_short(WebKitDownload* download) {
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (!response) return false;
  const guint64 announced = webkit_uri_response_get_content_length(response);
  if (announced == 0) return false;
  // The engine decodes a compressed body: its length is not the one announced.
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* encoding = headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
  if (encoding && g_ascii_strcasecmp(encoding, "identity") != 0) return false;
  return webkit_download_get_received_data_length(download) < announced;
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer data) {
  auto* state = static_cast<DownloadState*>(data);
  const auto& window = state->window;
  if (!window || !window->download_hook()) return FALSE;  // the engine's own choice
  std::filesystem::path folder;
  if (auto downloads = state->app->download_dir(); downloads.ok()) folder = *downloads;
  DownloadEvent event = DownloadRequested{download_url(download), folder / (suggested ? suggested : "")};
  if (!window->download_hook()(*window, event)) {
    state->refused = true;
    webkit_download_cancel(download);
    return TRUE;
  }
  const auto& request = std::get<DownloadRequested>(event);
  if (request.reserved) {
    state->reservation = reservation_at(request.destination);
    if (!state->reservation) {
      // Gone or replaced since the hook made it: writing over whatever is there now could destroy it.
      webkit_download_cancel(download);
      return TRUE;
    }
    // Without this the engine refuses the existing file, and removes it on the way out.
    webkit_download_set_allow_overwrite(download, TRUE);
  }
  webkit_download_set_destination(download, request.destination.c_str());
  return TRUE;
}

void report_finished(WebKitDownload* download, DownloadState* state, bool success) {
  const auto& window = state->window;
  if (!window || !window->download_hook()) return;
  DownloadFinished finished{download_url(download), std::nullopt, success};
  if (const char* destination = webkit_download_get_destination(download)) finished.path = destination;
  DownloadEvent event = std::move(finished);
  window->download_hook()(*window, event);
}

void on_failed(WebKitDownload* download, GError* /*error*/, gpointer data) {
  auto* state = static_cast<DownloadState*>(data);
  state->failed = true;
  if (state->refused) return;
  if (state->reservation) release(*state->reservation);
  report_finished(download, state, false);
}

void on_finished(WebKitDownload* download, gpointer data) {
  auto* state = static_cast<DownloadState*>(data);
  // "finished" follows "failed" too; report each download once.
  if (state->failed) return;
  if (cut_short(download)) {
    // What lies at the reserved name now is what the engine wrote for this download.
    if (state->reservation && reservation_at(state->reservation->path)) ::unlink(state->reservation->path.c_str());
    report_finished(download, state, false);
    return;
  }
  report_finished(download, state, true);
}

// The download owns its state: it goes with the download, after the download's own handlers.
void on_download_started(WebKitWebContext* /*context*/, WebKitDownload* download, gpointer data) {
  auto* app = static_cast<GtkApp*>(data);
  auto* state = new DownloadState{app, app->window_for_view(webkit_download_get_web_view(download)), std::nullopt,
                                  false, false, {}};
  g_object_set_data_full(G_OBJECT(download), "tovi-download-state", state,
                         [](gpointer done) { delete static_cast<DownloadState*>(done); });
  state->connections.emplace_back(download, "decide-destination", G_CALLBACK(on_decide_destination), state);
  state->connections.emplace_back(download, "failed", G_CALLBACK(on_failed), state);
  state->connections.emplace_back(download, "finished", G_CALLBACK(on_finished), state);
}

}  // namespace

ScopedSignal connect_downloads(WebKitWebContext* context, GtkApp& app) {
  return ScopedSignal(context, "download-started", G_CALLBACK(on_download_started), &app);
}

}  // namespace tovi::shell::gtk
