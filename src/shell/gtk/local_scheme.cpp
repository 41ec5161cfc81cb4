/*
 * Answers the web engine's requests for the application's local scheme. Each request's URL is
 * parsed and accepted only for the local host; the path is then looked up among the application's
 * assets, and the answer gets a status and a MIME type chosen from the path's ending.
 * register_local_scheme installs this handler on a context and marks the scheme secure and
 * CORS-enabled there; resolve_app_path turns app-relative paths into addresses on the local
 * origin.
 */
#include "shell/gtk/local_scheme.h"

#include "shell/gtk/glib_ownership.h"
#include "shell/gtk/gtk_app.h"
#include "shell/permissions/permissions.h"
#include "url/url.h"
#include "util/diagnostic.h"

namespace tovi::shell::gtk {
namespace {

// The first matching ending wins and the match is case-sensitive: "/app.min.js" gives
// text/javascript, while "/logo.PNG" falls through to application/octet-stream.
const char* mime_type_of(std::string_view path) {
  struct Kind {
    std::string_view extension;
    const char* mime;
  };
  static constexpr Kind kinds[] = {
      {".js", "text/javascript"}, {".mjs", "text/javascript"}, {".html", "text/html"},
      {".css", "text/css"},       {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},      {".ico", "image/x-icon"},      {".wasm", "application/wasm"},
  };
  for (const auto& kind : kinds) {
    if (path.ends_with(kind.extension)) return kind.mime;
  }
  return "application/octet-stream";
}

void finish(WebKitURISchemeRequest* request, int status, const char* reason, std::string body, const char* mime) {
  // g_bytes_new copies the body, so the string may go when this function returns; error answers
  // pass an empty body and so a length of 0.
  const GBytesPtr bytes(g_bytes_new(body.data(), body.size()));
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  const GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), mime);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_local_request(WebKitURISchemeRequest* request, gpointer user_data) {
  auto& app = *static_cast<GtkApp*>(user_data);
  auto address = url::Url::parse(webkit_uri_scheme_request_get_uri(request));
  // A URL that does not parse or names another host is answered exactly like a missing asset.
  if (!address || address->hostname() != permissions::kLocalHost) {
    finish(request, 404, "Not Found", "", "text/plain");
    return;
  }
  auto asset = app.read_asset(address->pathname());
  // The result has two layers: a read error is logged and answered with 500, while an empty
  // optional means there is no such asset and gets 404.
  if (!asset.ok()) {
    util::print_diagnostic("Failed to read the asset " + address->pathname() + ": " + asset.error());
    finish(request, 500, "Internal Server Error", "", "text/plain");
    return;
  }
  if (!asset->has_value()) {
    finish(request, 404, "Not Found", "", "text/plain");
    return;
  }
  // The type comes from the parsed pathname, so a query or fragment after the file name does not
  // change it.
  finish(request, 200, "OK", std::move(**asset), mime_type_of(address->pathname()));
}

}  // namespace

void register_local_scheme(WebKitWebContext* context, GtkApp& app) {
  const std::string scheme(permissions::kLocalScheme);
  // The engine keeps &app with no destroy function, so the app has to outlive any request the
  // context can still send here.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_local_request, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

std::string resolve_app_path(std::string_view path) {
  // Anything that parses as an absolute URL comes back as its normalized href; otherwise leading
  // slashes are dropped, so "a.js" and "///a.js" both become kLocalOrigin + "/a.js".
  if (auto absolute = url::Url::parse(path)) return absolute->href();
  while (path.starts_with('/')) path.remove_prefix(1);
  return std::string(permissions::kLocalOrigin) + "/" + std::string(path);
}

}  // namespace tovi::shell::gtk
