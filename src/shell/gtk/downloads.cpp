#include "shell/gtk/downloads.h"

#include <memory>
#include <string>

#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"

namespace tovi::shell::gtk {
namespace {

struct DownloadState {
  GtkApp* app;
  std::weak_ptr<GtkWebWindow> window;
  bool failed = false;
};

std::string download_url(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer data) {
  auto* state = static_cast<DownloadState*>(data);
  auto window = state->window.lock();
  if (!window || !window->download_hook()) return FALSE;  // the engine's own choice
  std::filesystem::path folder;
  if (auto downloads = state->app->download_dir(); downloads.ok()) folder = *downloads;
  DownloadEvent event = DownloadRequested{download_url(download), folder / (suggested ? suggested : "")};
  if (!window->download_hook()(*window, event)) {
    webkit_download_cancel(download);
    return TRUE;
  }
  const auto& destination = std::get<DownloadRequested>(event).destination;
  webkit_download_set_destination(download, destination.c_str());
  return TRUE;
}

void report_finished(WebKitDownload* download, DownloadState* state, bool success) {
  auto window = state->window.lock();
  if (!window || !window->download_hook()) return;
  DownloadFinished finished{download_url(download), std::nullopt, success};
  if (const char* destination = webkit_download_get_destination(download)) finished.path = destination;
  DownloadEvent event = std::move(finished);
  window->download_hook()(*window, event);
}

void on_failed(WebKitDownload* download, GError* /*error*/, gpointer data) {
  auto* state = static_cast<DownloadState*>(data);
  state->failed = true;
  report_finished(download, state, false);
}

void on_finished(WebKitDownload* download, gpointer data) {
  auto* state = static_cast<DownloadState*>(data);
  // "finished" follows "failed" too; report each download once.
  if (!state->failed) report_finished(download, state, true);
}

void on_download_started(WebKitWebContext* /*context*/, WebKitDownload* download, gpointer data) {
  auto* app = static_cast<GtkApp*>(data);
  auto* state = new DownloadState{app, app->window_for_view(webkit_download_get_web_view(download))};
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), state);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), state);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), state);
  g_object_weak_ref(G_OBJECT(download), [](gpointer done, GObject*) { delete static_cast<DownloadState*>(done); },
                    state);
}

}  // namespace

void connect_downloads(WebKitWebContext* context, GtkApp& app) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &app);
}

}  // namespace tovi::shell::gtk
