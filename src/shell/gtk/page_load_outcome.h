// What a web view's main-frame loads come to, for the page-load events: whether a load ended in a
// network error (the engine then shows its error page under the address that failed) and the HTTP
// status of the page's response.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "shell/events.h"

namespace tovi::shell::gtk {

// Starts noting the view's failed loads, for as long as the view lives; once, before its first load
// and before anything else connects to its "load-changed".
void watch_load_failures(WebKitWebView* view);

// The address that failed when the view shows (or is loading) the engine's error page for it.
std::optional<std::string> error_page_address(WebKitWebView* view);

// Forgets the view's last failed load: a handler of "load-failed" that loads the address again
// instead of the engine's error page calls this, so that the new load does not count as the error page.
void forget_load_failure(WebKitWebView* view);

// The page-load event of a "load-changed" of the view (started or finished).
PageLoadEvent page_load_event(WebKitWebView* view, WebKitLoadEvent load_event);

}  // namespace tovi::shell::gtk
