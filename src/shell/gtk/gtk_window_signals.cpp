// The window's and the web view's signals, one short handler each, named after its signal. All run
// on the main thread.
#include <initializer_list>
#include <vector>

#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/page_load_outcome.h"
#include "shell/gtk/window_geometry.h"
#include "util/diagnostic.h"

namespace tovi::shell::gtk {
namespace {

const char* termination_reason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "it crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "it exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "it was ended on request";
  }
  return "for an unknown reason";
}

constexpr const char* kPageStoppedHtml = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>This page stopped working</title>
<style>body { font: 16px sans-serif; margin: 48px; color: #333; background: #f6f6f6; }</style></head>
<body><h1>This page stopped working</h1>
<p>The page ended twice in a row. Reload to try again.</p></body></html>)";

// What the engine fails a load with when its network process goes away during the load.
bool is_engine_internal_error(const GError* error) {
  constexpr int kInternalErrorCode = 300;
  return error && error->domain == g_quark_from_static_string("WebKitErrorDomain") &&
         error->code == kInternalErrorCode;
}

// The address a navigation asks for; nullptr when it has none.
const char* requested_uri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  return request ? webkit_uri_request_get_uri(request) : nullptr;
}

}  // namespace

void GtkWebWindow::connect_signals() {
  struct Handler {
    const char* signal;
    GCallback callback;
  };
  const auto connect = [this](gpointer instance, std::initializer_list<Handler> handlers,
                              std::vector<ScopedSignal>& kept) {
    for (const auto& [signal, callback] : handlers) kept.emplace_back(instance, signal, callback, this);
  };
  connect(window_.get(),
          {{"delete-event", G_CALLBACK(on_delete_event)},
           {"destroy", G_CALLBACK(on_destroy)},
           {"window-state-event", G_CALLBACK(on_window_state_event)},
           {"configure-event", G_CALLBACK(on_configure_event)},
           {"map-event", G_CALLBACK(on_map_event)},
           {"focus-in-event", G_CALLBACK(on_focus_in_event)},
           {"focus-out-event", G_CALLBACK(on_focus_out_event)}},
          window_signals_);
  watch_load_failures(view_);
  connect(view_,
          {{"load-changed", G_CALLBACK(on_load_changed)},
           {"create", G_CALLBACK(on_create)},
           {"ready-to-show", G_CALLBACK(on_ready_to_show)},
           {"close", G_CALLBACK(on_view_close)},
           {"web-process-terminated", G_CALLBACK(on_web_process_terminated)},
           {"load-failed", G_CALLBACK(on_load_failed)},
           {"decide-policy", G_CALLBACK(on_decide_policy)},
           {"script-dialog", G_CALLBACK(on_script_dialog)}},
          engine_signals_);
  connect(webkit_web_view_get_inspector(view_), {{"closed", G_CALLBACK(on_inspector_closed)}}, engine_signals_);
}

// A close asked for from outside the page (the title bar's button, Alt+F4): see user_close.cpp.
// Quitting the application destroys windows without asking.
gboolean GtkWebWindow::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkWebWindow*>(self)->user_close_requested();
  return TRUE;
}

void GtkWebWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  if (window->closed_) return;
  window->closed_ = true;
  window->end_user_close();
  window->engine_end_answer_.cancel();
  // The engine may keep the view and its content manager past this window; their signals must not
  // reach a window object that is about to be freed.
  window->engine_signals_.clear();
  window->app_.on_window_destroyed(window->shared_from_this());
}

gboolean GtkWebWindow::on_window_state_event(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->minimized_ = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
  // Hiding withdraws the window, and the window manager then drops its maximized and fullscreen
  // state: that is not the user's.
  if (!gtk_widget_get_mapped(GTK_WIDGET(window->window_.get())) ||
      (event->new_window_state & GDK_WINDOW_STATE_WITHDRAWN)) {
    return FALSE;
  }
  window->placement_.seen_state(event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED,
                                event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN);
  return FALSE;
}

gboolean GtkWebWindow::on_configure_event(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->see_geometry();
  const LogicalSize size{static_cast<double>(event->width), static_cast<double>(event->height)};
  const LogicalPosition position{static_cast<double>(event->x), static_cast<double>(event->y)};
  auto handle = window->shared_from_this();
  if (!(size == window->last_size_)) {
    window->last_size_ = size;
    window->app_.on_window_event(handle, WindowEventKind::Resized);
  }
  if (!(position == window->last_position_)) {
    window->last_position_ = position;
    window->app_.on_window_event(handle, WindowEventKind::Moved);
  }
  return FALSE;
}

void GtkWebWindow::see_geometry() {
  if (!gtk_widget_get_mapped(GTK_WIDGET(window_.get()))) return;
  const WindowGeometry seen = geometry_on_screen(window_.get());
  placement_.seen_geometry(LogicalSize{static_cast<double>(seen.width), static_cast<double>(seen.height)},
                           LogicalPosition{static_cast<double>(seen.x), static_cast<double>(seen.y)});
}

// Without a window manager, a window shown at the size it was built with hears no configure event.
gboolean GtkWebWindow::on_map_event(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkWebWindow*>(self)->see_geometry();
  return FALSE;
}

gboolean GtkWebWindow::on_focus_in_event(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->app_.on_window_event(window->shared_from_this(), WindowEventKind::Focused);
  return FALSE;
}

gboolean GtkWebWindow::on_focus_out_event(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->app_.on_window_event(window->shared_from_this(), WindowEventKind::Unfocused);
  return FALSE;
}

void GtkWebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  // A page loading anew needs no answer to an engine process's end any more.
  if (event == WEBKIT_LOAD_STARTED) {
    window->engine_end_answer_.cancel();
    window->address_at_end_.clear();
  }
  const char* uri = webkit_web_view_get_uri(view);
  if (event == WEBKIT_LOAD_COMMITTED && window->options_.on_document) {
    window->options_.on_document(*window, uri ? uri : "");
    return;
  }
  if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED) return;
  window->app_.on_page_load(window->shared_from_this(), page_load_event(view, event));
}

// A page opened a window: the new window's view, tied to this one, or none to refuse.
GtkWidget* GtkWebWindow::on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  if (!window->options_.on_new_window) return nullptr;
  const char* uri = requested_uri(action);
  PopupFeatures features;
  features.opener = share_object(view);
  auto response = window->options_.on_new_window(uri ? uri : "about:blank", features);
  auto* create = std::get_if<NewWindowCreate>(&response);
  if (!create || !create->window) return nullptr;
  auto* created = dynamic_cast<GtkWebWindow*>(create->window.get());
  if (!created || created->closed_) return nullptr;
  return GTK_WIDGET(created->view_);
}

// Sizes and places the pop-up as the page asked (the engine knows it only now), unless its builder
// was given a size or a position. An unrequested position reads as 0,0: the window manager places
// those.
void GtkWebWindow::on_ready_to_show(WebKitWebView* view, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  WebKitWindowProperties* properties = webkit_web_view_get_window_properties(view);
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(properties, &geometry);
  const auto& popup = window->options_.popup;
  if (geometry.width > 0 && geometry.height > 0 && !(popup && popup->size)) {
    gtk_window_resize(window->window_.get(), geometry.width, geometry.height);
  }
  if ((geometry.x != 0 || geometry.y != 0) && !(popup && popup->position)) {
    gtk_window_move(window->window_.get(), geometry.x, geometry.y);
  }
}

// The page closed its window itself (window.close()), which the application hears of as the title
// bar's button. During a user's close the engine sends this too, also when it merely stopped
// waiting for the page: that close decides by the page's answer itself (user_close.cpp).
void GtkWebWindow::on_view_close(WebKitWebView*, gpointer self) {
  auto window = static_cast<GtkWebWindow*>(self)->shared_from_this();
  if (window->user_close_ != UserClose::none) return;
  if (window->app_.on_close_requested(window)) return;
  window->destroy_window();
}

// The engine ended the page's web process (a crash, or a page it stopped for breaking its rules):
// load the page once more, show an error page when that ends again at once, and leave the window
// alone when even the error page cannot run.
void GtkWebWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                             gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  const char* uri = webkit_web_view_get_uri(view);
  window->address_at_end_ = uri ? uri : "";
  window->answer_engine_end_soon([reason](GtkWebWindow& ended) { ended.answer_web_process_end(reason); });
}

void GtkWebWindow::answer_web_process_end(WebKitWebProcessTerminationReason reason) {
  const std::string address = address_at_end_;
  const std::string ended = "The web process of window " + label_ + " ended";
  const std::string why = termination_reason(reason);
  switch (web_process_recovery_.on_end(WebProcessRecovery::Clock::now())) {
    case WebProcessEndStep::reload:
      util::print_diagnostic(ended + " (" + why + ") at " + address + "; loading the page again");
      webkit_web_view_reload(view_);
      return;
    case WebProcessEndStep::show_error_page:
      util::print_diagnostic(ended + " again (" + why + ") at " + address + "; showing an error page");
      webkit_web_view_load_alternate_html(view_, kPageStoppedHtml, address.c_str(), nullptr);
      return;
    case WebProcessEndStep::leave:
      util::print_diagnostic(ended + " while showing the error page (" + why +
                             "); leaving the window until the next reload");
      return;
  }
}

// A main-frame load that failed because the engine's network process went away (killed, or
// crashed): like an ended web process, the page is loaded once more, with a new network process.
// Failing again at once, it keeps the engine's error page.
gboolean GtkWebWindow::on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  if (!uri || !is_engine_internal_error(error)) return FALSE;
  const std::string failed = "A load of window " + window->label_ + " failed (" + error->message + ") at " + uri;
  // Ending with the session: the address was not at fault, and nothing is loaded any more.
  if (window->app_.exit_asked()) {
    forget_load_failure(view);
    return TRUE;
  }
  if (window->network_process_recovery_.on_end(WebProcessRecovery::Clock::now()) != WebProcessEndStep::reload) {
    util::print_diagnostic(failed + " again; leaving the error page");
    return FALSE;
  }
  // The load made again counts, not this one, even when the exit comes first.
  forget_load_failure(view);
  window->answer_engine_end_soon([address = std::string(uri), failed](GtkWebWindow& again) {
    again.load_again_after_network_end(address, failed);
  });
  return TRUE;
}

void GtkWebWindow::load_again_after_network_end(const std::string& uri, const std::string& failure) {
  util::print_diagnostic(failure + ", as when the engine's network process ends; loading the page again");
  webkit_web_view_load_uri(view_, uri.c_str());
}

void GtkWebWindow::answer_engine_end_soon(std::function<void(GtkWebWindow&)> answer) {
  // Longer than a hang-up takes to reach the program after its engine's processes; short beside a
  // page that has to load again.
  constexpr std::chrono::milliseconds kSessionEndWait{500};
  if (app_.exit_asked()) return;
  engine_end_answer_.start(kSessionEndWait, [weak = weak_from_this(), answer = std::move(answer)] {
    const auto window = weak.lock();
    if (!window || window->closed_ || window->app_.exit_asked()) return;
    answer(*window);
  });
}

gboolean GtkWebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  // The engine's error page is a document of its own: reloading it (the page's location.reload())
  // would show an empty page. A reload there means the address that failed.
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_RELOAD) {
    if (auto failed = error_page_address(window->view_)) {
      webkit_policy_decision_ignore(decision);
      webkit_web_view_load_uri(window->view_, failed->c_str());
      return TRUE;
    }
  }
  if (!window->open_in_new_window(action)) {
    if (!window->options_.on_navigation) return FALSE;
    const char* uri = requested_uri(action);
    if (window->options_.on_navigation(uri ? uri : "")) return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

bool GtkWebWindow::open_in_new_window(WebKitNavigationAction* action) {
  if (!options_.on_new_window ||
      webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
      webkit_navigation_action_get_mouse_button(action) != GDK_BUTTON_PRIMARY ||
      !(webkit_navigation_action_get_modifiers(action) & (GDK_CONTROL_MASK | GDK_SHIFT_MASK))) {
    return false;
  }
  const char* uri = requested_uri(action);
  if (!uri) return false;
  // No opener: like a browser's new tab, the window loads the address itself. When nobody takes
  // the request, the click goes on as a plain one.
  auto response = options_.on_new_window(uri, PopupFeatures{});
  const auto* create = std::get_if<NewWindowCreate>(&response);
  return create && create->window;
}

void GtkWebWindow::on_inspector_closed(WebKitWebInspector*, gpointer self) {
  static_cast<GtkWebWindow*>(self)->devtools_open_ = false;
}

// The page's leave-page question during a user's close is asked, and answered, here; every other
// dialog (and the question when the page navigates or closes itself) is the engine's own.
gboolean GtkWebWindow::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  if (window->user_close_ != UserClose::asking_page ||
      webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    return FALSE;
  }
  window->ask_user_to_leave(dialog);
  return TRUE;
}

}  // namespace tovi::shell::gtk
