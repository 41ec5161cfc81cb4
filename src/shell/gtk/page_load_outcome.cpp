#include "shell/gtk/page_load_outcome.h"

#include <optional>
#include <string>

#include "shell/gtk/glib_ownership.h"

namespace tovi::shell::gtk {
namespace {

// How the view's current main-frame load is going.
struct LoadOutcome {
  bool failed = false;
  // The engine's error page loads next, under this address: it goes on with the failed load.
  std::string error_page_address;
  // The address the error page under way or shown stands for; empty for any other page.
  std::string failed_address;
};

// The outcome with its connections: the view owns both, and they go with it.
struct WatchedLoads {
  LoadOutcome outcome;
  ScopedSignal load_changed;
  ScopedSignal load_failed;
};

GQuark watched_loads_quark() { return g_quark_from_static_string("tovi-watched-loads"); }

void free_watched_loads(gpointer data) { delete static_cast<WatchedLoads*>(data); }

// The view's load record, as watch_load_failures stored it; nullptr before.
WatchedLoads* watched_loads(WebKitWebView* view) {
  return static_cast<WatchedLoads*>(g_object_get_qdata(G_OBJECT(view), watched_loads_quark()));
}

// Loads the engine shows no error page for: stopped by the user or a page, or turned into a download.
bool is_interruption(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
         g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_STARTED) return;
  auto& outcome = *static_cast<LoadOutcome*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  const bool error_page = outcome.failed && uri && outcome.error_page_address == uri;
  outcome = LoadOutcome{error_page, {}, error_page ? uri : ""};
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  if (is_interruption(error)) return FALSE;
  auto& outcome = *static_cast<LoadOutcome*>(data);
  outcome = LoadOutcome{true, uri ? uri : "", {}};
  return FALSE;  // the engine's own handler shows the error page
}

}  // namespace

void watch_load_failures(WebKitWebView* view) {
  auto* watched = new WatchedLoads;
  g_object_set_qdata_full(G_OBJECT(view), watched_loads_quark(), watched, free_watched_loads);
  watched->load_changed = ScopedSignal(view, "load-changed", G_CALLBACK(on_load_changed), &watched->outcome);
  watched->load_failed = ScopedSignal(view, "load-failed", G_CALLBACK(on_load_failed), &watched->outcome);
}

void forget_load_failure(WebKitWebView* view) {
  if (auto* watched = watched_loads(view)) watched->outcome = LoadOutcome{};
}

std::optional<std::string> error_page_address(WebKitWebView* view) {
  const auto* watched = watched_loads(view);
  if (!watched || watched->outcome.failed_address.empty()) return std::nullopt;
  return watched->outcome.failed_address;
}

PageLoadEvent page_load_event(WebKitWebView* view, WebKitLoadEvent load_event) {
  const char* uri = webkit_web_view_get_uri(view);
  PageLoadEvent event{uri ? uri : "", load_event == WEBKIT_LOAD_FINISHED ? PageLoadPhase::Finished
                                                                         : PageLoadPhase::Started};
  if (load_event != WEBKIT_LOAD_FINISHED) return event;
  const auto* watched = watched_loads(view);
  event.failed = watched && watched->outcome.failed;
  WebKitWebResource* page = webkit_web_view_get_main_resource(view);
  if (WebKitURIResponse* response = page ? webkit_web_resource_get_response(page) : nullptr) {
    event.http_status = static_cast<int>(webkit_uri_response_get_status_code(response));
  }
  return event;
}

}  // namespace tovi::shell::gtk
