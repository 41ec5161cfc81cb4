// The web view's operations (the shell's WebView) and its cookies, each run on the main thread.
#include <future>
#include <memory>

#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"

namespace tovi::shell::gtk {
namespace {

// Maps libsoup's SameSite policy onto the shell's enum. Lax, and any policy value the switch does
// not name, falls through to SameSite::Lax.
SameSite same_site_of(SoupCookie* cookie) {
  switch (soup_cookie_get_same_site_policy(cookie)) {
    case SOUP_SAME_SITE_POLICY_NONE:
      return SameSite::None;
    case SOUP_SAME_SITE_POLICY_STRICT:
      return SameSite::Strict;
    case SOUP_SAME_SITE_POLICY_LAX:
      break;
  }
  return SameSite::Lax;
}

// Frees every SoupCookie in the list, then the list itself. CookieListPtr owns what
// get_cookies_finish returns, so cookies_of must read the texts before the list goes out of scope.
void free_cookie_list(GList* cookies) { g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free)); }
using CookieListPtr = GOwned<GList, free_cookie_list>;

// Builds one Cookie per list entry, in the engine's order. A null list (the engine found no
// cookies) ends the loop at once and gives an empty vector.
std::vector<Cookie> cookies_of(const CookieListPtr& list) {
  std::vector<Cookie> found;
  for (GList* item = list.get(); item; item = item->next) {
    auto* cookie = static_cast<SoupCookie*>(item->data);
    found.push_back(Cookie{soup_cookie_get_name(cookie), soup_cookie_get_value(cookie), soup_cookie_get_domain(cookie),
                           soup_cookie_get_path(cookie), soup_cookie_get_secure(cookie) != FALSE,
                           soup_cookie_get_http_only(cookie) != FALSE, same_site_of(cookie)});
  }
  return found;
}

using CookiesAnswer = Result<std::vector<Cookie>>;
using CookiesPromise = std::shared_ptr<std::promise<CookiesAnswer>>;

// Asks the view's cookie manager; `answer` is kept until the engine has answered.
void request_cookies(WebKitWebView* view, const std::string& address, CookiesPromise answer) {
  WebKitWebsiteDataManager* store = webkit_web_view_get_website_data_manager(view);
  WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(store);
  // A heap copy of the shared pointer travels as the callback's data, so the promise stays alive
  // until the engine answers, even if cookies_for has already returned.
  auto* held = new CookiesPromise(std::move(answer));
  webkit_cookie_manager_get_cookies(
      cookies, address.c_str(), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes the heap copy back into a unique_ptr, so it is freed on the error path and the
        // success path alike.
        const std::unique_ptr<CookiesPromise> pending(static_cast<CookiesPromise*>(data));
        GErrorOut error;
        // The list is owned here even when the call fails, in which case the pointer is null and
        // nothing is freed.
        const CookieListPtr list(webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result,
                                                                          error.out()));
        if (error) {
          (*pending)->set_value(unexpected(std::string(error->message)));
          return;
        }
        (*pending)->set_value(cookies_of(list));
      },
      held);
}

}  // namespace

// While the view reports no address, or an empty one, the address recorded in address_at_end_
// takes its place. A null address with nothing recorded is an error. An empty address with nothing
// recorded comes back as an empty string.
Result<std::string> GtkWebWindow::url() const {
  return while_open([this]() -> Result<std::string> {
    const char* uri = webkit_web_view_get_uri(view_);
    if ((!uri || !*uri) && !address_at_end_.empty()) return address_at_end_;
    if (!uri) return unexpected(std::string("the web view has no address yet"));
    return std::string(uri);
  });
}

Status<> GtkWebWindow::navigate(const std::string& address) {
  return while_open([&] { webkit_web_view_load_uri(view_, address.c_str()); });
}

Status<> GtkWebWindow::eval(const std::string& script) {
  return while_open([&] {
    // The cancellable, the result callback and its data are all null, so neither the script's
    // value nor an exception it throws is reported. The returned status cannot reflect what the
    // script did.
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
}

Status<> GtkWebWindow::reload() {
  return while_open([this] { webkit_web_view_reload(view_); });
}

Status<> GtkWebWindow::go_back() {
  return while_open([this] { webkit_web_view_go_back(view_); });
}

Status<> GtkWebWindow::go_forward() {
  return while_open([this] { webkit_web_view_go_forward(view_); });
}

Status<> GtkWebWindow::set_zoom(double factor) {
  return while_open([&] { webkit_web_view_set_zoom_level(view_, factor); });
}

Result<std::vector<Cookie>> GtkWebWindow::cookies_for(const std::string& address) {
  // The promise is shared, so both this call and the copy that request_cookies holds keep it
  // alive. The future is taken before the request, since a promise gives out its future only once.
  auto answer = std::make_shared<std::promise<CookiesAnswer>>();
  auto future = answer->get_future();
  // If the request cannot be made, its error is returned and the future is never waited on.
  if (auto asked = while_open([&] { request_cookies(view_, address, answer); }); !asked.ok()) {
    return unexpected(asked.error());
  }
  // On the main thread the answer comes from the loop this call holds up: turn it until it has.
  if (executor_.on_main_thread()) {
    while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) g_main_context_iteration(nullptr, TRUE);
  }
  // Off the main thread, get() blocks until the main loop runs the engine's callback and sets the
  // value.
  return future.get();
}

Status<> GtkWebWindow::set_password_autosave(bool enabled) {
  return while_open([&] {
    // WebKitGTK keeps no passwords; the setting is only recorded.
    password_autosave_ = enabled;
  });
}

Status<> GtkWebWindow::print() {
  // The dialog runs its own loop; the call is answered first.
  return queue_while_open([](GtkWebWindow& self) {
    // The print operation's reference is dropped when this task ends, after run_dialog has
    // returned.
    const GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(self.view_));
    webkit_print_operation_run_dialog(operation.get(), self.window_.get());
  });
}

Status<> GtkWebWindow::toggle_devtools() {
  return while_open([this] {
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
    // The devtools_open_ flag, not the inspector's own state, decides which way to toggle. The
    // flag changes only here.
    if (devtools_open_) {
      webkit_web_inspector_close(inspector);
      devtools_open_ = false;
    } else {
      webkit_web_inspector_show(inspector);
      devtools_open_ = true;
    }
  });
}

Status<> GtkWebWindow::run_on_main(std::function<void(WebView&)> job) {
  // The job is moved into a task queued the same way as print, and receives this window as its
  // WebView.
  return queue_while_open([job = std::move(job)](GtkWebWindow& self) { job(self); });
}

}  // namespace tovi::shell::gtk
