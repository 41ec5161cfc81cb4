#include "shell/gtk/gtk_window.h"

#include <cmath>
#include <cstdio>
#include <future>
#include <memory>

#include "shell/gtk/badge.h"
#include "shell/gtk/bridge_scripts.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/icon_pixbuf.h"
#include "shell/gtk/local_scheme.h"
#include "shell/gtk/page_load_outcome.h"
#include "shell/gtk/rendering_choice.h"
#include "shell/invoke_message.h"

namespace tovi::shell::gtk {
namespace {

const Status<> kOk = Ok{};

Status<> gone() { return unexpected(std::string("the window is closed")); }

std::string take_string(char* text) {
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

bool has_switch(std::string_view arguments, std::string_view name) {
  std::size_t at = 0;
  while ((at = arguments.find(name, at)) != std::string_view::npos) {
    const bool starts = at == 0 || arguments[at - 1] == ' ';
    const std::size_t end = at + name.size();
    const bool ends = end == arguments.size() || arguments[end] == ' ';
    if (starts && ends) return true;
    at = end;
  }
  return false;
}

// GTK's dark preference is one setting for the whole process; it is what WebKitGTK reads for the
// pages' prefers-color-scheme too. The desktop's own value is kept to go back to.
void apply_prefer_dark(std::optional<Theme> theme) {
  static std::optional<gboolean> desktop_value;
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  if (!desktop_value) {
    gboolean current = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
    desktop_value = current;
  }
  const gboolean dark = theme ? (*theme == Theme::Dark) : *desktop_value;
  g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
}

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

Theme desktop_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return Theme::Light;
  gboolean dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &name, nullptr);
  std::string theme_name = take_string(name);
  for (auto& c : theme_name) c = static_cast<char>(g_ascii_tolower(c));
  return dark || theme_name.find("dark") != std::string::npos ? Theme::Dark : Theme::Light;
}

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

}  // namespace

template <class F>
auto GtkWebWindow::on_main(F&& job) const {
  return app_.glib_executor().call_on_main(std::forward<F>(job));
}

GtkWebWindow::GtkWebWindow(GtkApp& app, WindowOptions options) : app_(app), label_(options.label), options_(std::move(options)) {}

GtkWebWindow::~GtkWebWindow() {
  if (window_) g_object_unref(window_);
}

Result<std::shared_ptr<GtkWebWindow>> GtkWebWindow::create(GtkApp& app, WindowOptions options) {
  auto window = std::make_shared<GtkWebWindow>(app, std::move(options));
  if (auto built = window->build(); !built.ok()) return unexpected(built.error());
  return window;
}

void GtkWebWindow::add_scripts(WebKitUserContentManager* manager) {
  auto add = [&](const std::string& source, WebKitUserContentInjectedFrames frames, const char* world) {
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                 world, nullptr, nullptr)
              : webkit_user_script_new(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                       nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  };
  // The bridge first, then the page object, so both exist before any other script runs.
  add(bridge_world_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, kBridgeWorld);
  if (app_.context().settings.with_global_page_object) {
    add(page_object_script(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
    for (const auto& script : app_.page_scripts()) add(script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, nullptr);
  }
  for (const auto& script : options_.init_scripts) {
    add(script.source,
        script.frames == ScriptFrames::MainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                     : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        nullptr);
  }
}

Status<> GtkWebWindow::build() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  add_scripts(manager);
  g_signal_connect(manager, (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                   G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandler, kBridgeWorld);

  NetworkOptions network;
  network.proxy_url = options_.proxy_url;
  network.ignore_tls_errors = has_switch(options_.browser_arguments, "--ignore-certificate-errors");

  WebKitWebView* opener =
      options_.popup && options_.popup->opener ? static_cast<WebKitWebView*>(options_.popup->opener.get()) : nullptr;
  // Fixed at construction: in automation mode every view, pop-ups included, can be driven.
  const gboolean automated = app_.automation().active();
  if (opener) {
    // A pop-up shares its opener's process and context; the engine loads the request into it.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "user-content-manager",
                                         manager, "is-controlled-by-automation", automated, nullptr));
  } else {
    WebKitWebContext* context = app_.web_contexts().context_for(options_.profile_dir, options_.incognito, network);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager,
                                         "is-controlled-by-automation", automated, nullptr));
  }
  own_manager_ = manager;
  if (opener) opener_manager_ = webkit_web_view_get_user_content_manager(opener);
  g_object_unref(manager);

  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  if (options_.user_agent) webkit_settings_set_user_agent(settings, options_.user_agent->c_str());
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  if (!machine_rendering().compositing) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  g_object_ref_sink(window_);
  gtk_window_set_title(window_, options_.title.c_str());
  auto size = options_.inner_size;
  if (options_.popup && options_.popup->size) size = options_.popup->size;
  if (size) gtk_window_set_default_size(window_, static_cast<int>(std::lround(size->width)), static_cast<int>(std::lround(size->height)));
  if (options_.min_inner_size) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(std::lround(options_.min_inner_size->width));
    hints.min_height = static_cast<int>(std::lround(options_.min_inner_size->height));
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (options_.popup && options_.popup->position) {
    gtk_window_move(window_, static_cast<int>(options_.popup->position->x), static_cast<int>(options_.popup->position->y));
  }
  gtk_window_set_resizable(window_, options_.resizable);
  gtk_window_set_decorated(window_, options_.decorations);
  gtk_window_set_keep_above(window_, options_.always_on_top);
  if (options_.maximized) gtk_window_maximize(window_);
  if (options_.fullscreen) gtk_window_fullscreen(window_);
  if (options_.theme) {
    theme_ = options_.theme;
    apply_prefer_dark(theme_);
  }
  if (auto icon = app_.default_window_icon()) (void)set_icon(*icon);
  if (!options_.drag_drop) gtk_drag_dest_unset(GTK_WIDGET(view_));

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  connect_signals();

  if (!opener) {
    const std::string address = std::holds_alternative<ExternalUrl>(options_.url)
                                    ? std::get<ExternalUrl>(options_.url).url
                                    : resolve_app_path(std::get<AppPath>(options_.url).path);
    webkit_web_view_load_uri(view_, address.c_str());
  }
  if (options_.visible) {
    gtk_widget_show(GTK_WIDGET(window_));
  } else {
    // Realizing without mapping allocates the widget tree at the window's size: the hidden page is
    // then laid out at its real width instead of 0x0, and the later show only has to paint it.
    gtk_widget_realize(GTK_WIDGET(window_));
  }
  if (options_.focused || (options_.popup && options_.visible)) gtk_window_present(window_);
  return Ok{};
}

void GtkWebWindow::connect_signals() {
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state_event), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure_event), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  watch_load_failures(view_);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "ready-to-show", G_CALLBACK(on_ready_to_show), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(webkit_web_view_get_inspector(view_), "closed", G_CALLBACK(on_inspector_closed), this);
}

// ---- signals (main thread) ----

gboolean GtkWebWindow::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  return window->app_.on_close_requested(window->shared_from_this()) ? TRUE : FALSE;
}

void GtkWebWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  if (window->closed_) return;
  window->closed_ = true;
  // The engine may keep the view and its content manager past this window; their signals must not
  // reach a window object that is about to be freed.
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_inspector(window->view_), window);
  g_signal_handlers_disconnect_by_data(window->view_, window);
  g_signal_handlers_disconnect_by_data(window->own_manager_, window);
  window->app_.on_window_destroyed(window->shared_from_this());
}

gboolean GtkWebWindow::on_window_state_event(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->minimized_ = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
  window->maximized_ = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  window->fullscreen_ = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
  return FALSE;
}

gboolean GtkWebWindow::on_configure_event(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  LogicalSize size{static_cast<double>(event->width), static_cast<double>(event->height)};
  LogicalPosition position{static_cast<double>(event->x), static_cast<double>(event->y)};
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

gboolean GtkWebWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->app_.on_window_event(window->shared_from_this(), WindowEventKind::Focused);
  return FALSE;
}

gboolean GtkWebWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->app_.on_window_event(window->shared_from_this(), WindowEventKind::Unfocused);
  return FALSE;
}

void GtkWebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED) return;
  auto* window = static_cast<GtkWebWindow*>(self);
  window->app_.on_page_load(window->shared_from_this(), page_load_event(view, event));
}

GtkWidget* GtkWebWindow::on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  if (!window->options_.on_new_window) return nullptr;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  PopupFeatures features;
  features.opener = std::shared_ptr<void>(g_object_ref(view), g_object_unref);
  auto response = window->options_.on_new_window(uri ? uri : "about:blank", features);
  auto* create = std::get_if<NewWindowCreate>(&response);
  if (!create || !create->window) return nullptr;
  auto* created = dynamic_cast<GtkWebWindow*>(create->window.get());
  if (!created || created->closed_) return nullptr;
  return GTK_WIDGET(created->view_);
}

void GtkWebWindow::on_ready_to_show(WebKitWebView* view, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  // Size and place the pop-up as the page asked (the engine knows it only now), unless its builder
  // was given a size or a position. An unrequested position reads as 0,0: the window manager places
  // those.
  WebKitWindowProperties* properties = webkit_web_view_get_window_properties(view);
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(properties, &geometry);
  const auto& popup = window->options_.popup;
  if (geometry.width > 0 && geometry.height > 0 && !(popup && popup->size)) {
    gtk_window_resize(window->window_, geometry.width, geometry.height);
  }
  if ((geometry.x != 0 || geometry.y != 0) && !(popup && popup->position)) {
    gtk_window_move(window->window_, geometry.x, geometry.y);
  }
}

// The engine ended the page's web process (a crash, or a page it stopped for breaking its rules):
// load the page once more, show an error page when that ends again at once, and leave the window
// alone when even the error page cannot run.
void GtkWebWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                             gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  const char* uri = webkit_web_view_get_uri(view);
  const std::string address = uri ? uri : "";
  const char* why = termination_reason(reason);
  switch (window->web_process_recovery_.on_end(WebProcessRecovery::Clock::now())) {
    case WebProcessEndStep::reload:
      std::fprintf(stderr, "[Tovi] The web process of window %s ended (%s) at %s; loading the page again\n",
                   window->label_.c_str(), why, address.c_str());
      webkit_web_view_reload(view);
      return;
    case WebProcessEndStep::show_error_page:
      std::fprintf(stderr, "[Tovi] The web process of window %s ended again (%s) at %s; showing an error page\n",
                   window->label_.c_str(), why, address.c_str());
      webkit_web_view_load_alternate_html(view, kPageStoppedHtml, address.c_str(), nullptr);
      return;
    case WebProcessEndStep::leave:
      std::fprintf(stderr,
                   "[Tovi] The web process of window %s ended while showing the error page (%s); "
                   "leaving the window until the next reload\n",
                   window->label_.c_str(), why);
      return;
  }
}

// The page closed its window (window.close() in a window a script opened): close it as the title
// bar's button would.
void GtkWebWindow::on_view_close(WebKitWebView*, gpointer self) {
  gtk_window_close(static_cast<GtkWebWindow*>(self)->window_);
}

gboolean GtkWebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (window->open_in_new_window(action)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (!window->options_.on_navigation) return FALSE;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (window->options_.on_navigation(uri ? uri : "")) return FALSE;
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
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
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

// The bridge: the page's request arrives from the isolated world of the top frame, as one string
// (see invoke_message.h). The page's address is the engine's; the isolated world's own view of it
// must agree (a navigation may be under way), and the frame must be the top one.
gboolean GtkWebWindow::on_script_message(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                                         gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  JSCContext* context = jsc_value_get_context(message);
  auto refuse = [&](const std::string& text) {
    JSCValue* value = jsc_value_new_string(context, ("0" + text).c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
  };
  if (!jsc_value_is_string(message)) return refuse(std::string(kMalformedInvokeMessage));
  // The length first: an over-long message is refused before it is copied out of the engine.
  JSCValue* length = jsc_value_object_get_property(message, "length");
  const double units = jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
  g_object_unref(length);
  if (units > static_cast<double>(kMaxInvokeMessage)) return refuse(message_too_long_error());

  std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes(jsc_value_to_string_as_bytes(message), g_bytes_unref);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  auto parsed = read_invoke_message(std::string_view(data ? data : "", size));
  if (!parsed.ok()) return refuse(parsed.error());
  InvokeCall call;
  call.command = std::string(parsed->command);
  call.args = std::string(parsed->args);

  // A pop-up shares its opener's content manager (the engine ties them together), so the message
  // may come from any web view of that family: the caller is the one whose address, as the engine
  // reports it, is exactly the calling document's (so a navigation under way cannot lend a call
  // another page's grants). None or several: nobody can be told apart, refuse.
  auto caller = window->app_.caller_of(manager, parsed->address);
  CallSource source;
  source.label = caller ? caller->label_ : window->label_;
  const char* engine_uri = caller ? webkit_web_view_get_uri(caller->view_) : nullptr;
  source.page_url = engine_uri ? engine_uri : "";
  source.main_frame = caller && parsed->main_frame;
  call.window = caller;

  webkit_script_message_reply_ref(reply);
  g_object_ref(context);
  GlibExecutor* executor = &window->app_.glib_executor();
  call.responder = Responder([reply, context, executor](bool ok, std::string payload) {
    auto deliver = [reply, context, ok, payload = std::move(payload)] {
      std::string text = (ok ? "1" : "0") + payload;
      JSCValue* value = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    if (executor->on_main_thread()) {
      deliver();
    } else {
      executor->post_to_main(std::move(deliver));
    }
  });
  window->app_.on_invoke(std::move(call), source);
  return TRUE;
}

// ---- window operations ----

Status<> GtkWebWindow::show() {
  return on_main([this] {
    if (closed_) return gone();
    gtk_widget_show(GTK_WIDGET(window_));
    return kOk;
  });
}

Status<> GtkWebWindow::hide() {
  return on_main([this] {
    if (closed_) return gone();
    gtk_widget_hide(GTK_WIDGET(window_));
    return kOk;
  });
}

Status<> GtkWebWindow::minimize() {
  return on_main([this] {
    if (closed_) return gone();
    gtk_window_iconify(window_);
    minimized_ = true;
    return kOk;
  });
}

Status<> GtkWebWindow::unminimize() {
  return on_main([this] {
    if (closed_) return gone();
    gtk_window_deiconify(window_);
    minimized_ = false;
    return kOk;
  });
}

Status<> GtkWebWindow::maximize() {
  return on_main([this] {
    if (closed_) return gone();
    gtk_window_maximize(window_);
    return kOk;
  });
}

Status<> GtkWebWindow::unmaximize() {
  return on_main([this] {
    if (closed_) return gone();
    gtk_window_unmaximize(window_);
    return kOk;
  });
}

Status<> GtkWebWindow::set_focus() {
  return on_main([this] {
    if (closed_) return gone();
    gtk_window_present(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    return kOk;
  });
}

Status<> GtkWebWindow::close() {
  return on_main([this] {
    if (closed_) return gone();
    gtk_window_close(window_);  // asks first, like the title bar's button
    return kOk;
  });
}

Result<bool> GtkWebWindow::is_visible() const {
  return on_main([this]() -> Result<bool> {
    if (closed_) return unexpected(gone().error());
    return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
  });
}

Result<bool> GtkWebWindow::is_minimized() const {
  return on_main([this]() -> Result<bool> {
    if (closed_) return unexpected(gone().error());
    return minimized_;
  });
}

Result<bool> GtkWebWindow::is_maximized() const {
  return on_main([this]() -> Result<bool> {
    if (closed_) return unexpected(gone().error());
    return maximized_ || gtk_window_is_maximized(window_);
  });
}

Result<bool> GtkWebWindow::is_fullscreen() const {
  return on_main([this]() -> Result<bool> {
    if (closed_) return unexpected(gone().error());
    return fullscreen_;
  });
}

Result<bool> GtkWebWindow::is_decorated() const {
  return on_main([this]() -> Result<bool> {
    if (closed_) return unexpected(gone().error());
    return gtk_window_get_decorated(window_) != FALSE;
  });
}

Result<Theme> GtkWebWindow::theme() const {
  return on_main([this]() -> Result<Theme> {
    if (closed_) return unexpected(gone().error());
    return theme_ ? *theme_ : desktop_theme();
  });
}

Status<> GtkWebWindow::set_title(const std::string& title) {
  return on_main([&] {
    if (closed_) return gone();
    gtk_window_set_title(window_, title.c_str());
    return kOk;
  });
}

Status<> GtkWebWindow::set_fullscreen(bool fullscreen) {
  return on_main([&] {
    if (closed_) return gone();
    if (fullscreen) {
      gtk_window_fullscreen(window_);
    } else {
      gtk_window_unfullscreen(window_);
    }
    // Without a window manager no state event comes back; answer what was asked for.
    fullscreen_ = fullscreen;
    return kOk;
  });
}

Status<> GtkWebWindow::set_resizable(bool resizable) {
  return on_main([&] {
    if (closed_) return gone();
    gtk_window_set_resizable(window_, resizable);
    return kOk;
  });
}

Status<> GtkWebWindow::set_decorations(bool decorated) {
  return on_main([&] {
    if (closed_) return gone();
    gtk_window_set_decorated(window_, decorated);
    return kOk;
  });
}

Status<> GtkWebWindow::set_icon(const Image& icon) {
  if (!icon.valid()) return unexpected(std::string("the icon is not an RGBA image of its size"));
  return on_main([&]() -> Status<> {
    if (closed_) return gone();
    auto pixbuf = icon_pixbuf(icon);
    if (!pixbuf.ok()) return unexpected(pixbuf.error());
    gtk_window_set_icon(window_, *pixbuf);
    g_object_unref(*pixbuf);
    return kOk;
  });
}

Status<> GtkWebWindow::set_theme(std::optional<Theme> theme) {
  return on_main([&] {
    if (closed_) return gone();
    theme_ = theme;
    apply_prefer_dark(theme);
    return kOk;
  });
}

Status<> GtkWebWindow::set_badge_count(std::optional<std::int64_t> count) {
  return on_main([&] {
    if (closed_) return gone();
    return set_launcher_badge(app_.context().settings.main_binary_name, count);
  });
}

Status<> GtkWebWindow::start_dragging() {
  return on_main([this]() -> Status<> {
    if (closed_) return gone();
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return unexpected(std::string("no pointer to drag the window with"));
    int x = 0;
    int y = 0;
    GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window_));
    if (!shown) return unexpected(std::string("the window is not on screen"));
    GdkModifierType buttons{};
    gdk_device_get_state(pointer, shown, nullptr, &buttons);
    // The press may be over by the time the page's request arrives; a move begun then would wait
    // for the next release (GTK's own move, without a window manager) and take the next click.
    if (!(buttons & GDK_BUTTON1_MASK)) return kOk;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
    return kOk;
  });
}

Result<LogicalSize> GtkWebWindow::inner_size() const {
  return on_main([this]() -> Result<LogicalSize> {
    if (closed_) return unexpected(gone().error());
    int width = 0;
    int height = 0;
    gtk_window_get_size(window_, &width, &height);
    return LogicalSize{static_cast<double>(width), static_cast<double>(height)};
  });
}

Status<> GtkWebWindow::set_inner_size(LogicalSize size) {
  return on_main([&] {
    if (closed_) return gone();
    gtk_window_resize(window_, static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
    return kOk;
  });
}

Result<LogicalPosition> GtkWebWindow::position() const {
  return on_main([this]() -> Result<LogicalPosition> {
    if (closed_) return unexpected(gone().error());
    int x = 0;
    int y = 0;
    gtk_window_get_position(window_, &x, &y);
    return LogicalPosition{static_cast<double>(x), static_cast<double>(y)};
  });
}

Status<> GtkWebWindow::set_position(LogicalPosition position) {
  return on_main([&] {
    if (closed_) return gone();
    gtk_window_move(window_, static_cast<int>(std::lround(position.x)), static_cast<int>(std::lround(position.y)));
    return kOk;
  });
}

// ---- web view operations ----

Result<std::string> GtkWebWindow::url() const {
  return on_main([this]() -> Result<std::string> {
    if (closed_) return unexpected(gone().error());
    const char* uri = webkit_web_view_get_uri(view_);
    if (!uri) return unexpected(std::string("the web view has no address yet"));
    return std::string(uri);
  });
}

Status<> GtkWebWindow::navigate(const std::string& address) {
  return on_main([&] {
    if (closed_) return gone();
    webkit_web_view_load_uri(view_, address.c_str());
    return kOk;
  });
}

Status<> GtkWebWindow::eval(const std::string& script) {
  return on_main([&] {
    if (closed_) return gone();
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return kOk;
  });
}

Status<> GtkWebWindow::reload() {
  return on_main([this] {
    if (closed_) return gone();
    webkit_web_view_reload(view_);
    return kOk;
  });
}

Status<> GtkWebWindow::go_back() {
  return on_main([this] {
    if (closed_) return gone();
    webkit_web_view_go_back(view_);
    return kOk;
  });
}

Status<> GtkWebWindow::go_forward() {
  return on_main([this] {
    if (closed_) return gone();
    webkit_web_view_go_forward(view_);
    return kOk;
  });
}

Status<> GtkWebWindow::set_zoom(double factor) {
  return on_main([&] {
    if (closed_) return gone();
    webkit_web_view_set_zoom_level(view_, factor);
    return kOk;
  });
}

Result<std::vector<Cookie>> GtkWebWindow::cookies_for(const std::string& address) {
  using Answer = Result<std::vector<Cookie>>;
  struct Request {
    std::promise<Answer> promise;
  };
  auto request = std::make_shared<Request>();
  auto future = request->promise.get_future();
  auto start = [this, address, request] {
    if (closed_) {
      request->promise.set_value(unexpected(gone().error()));
      return;
    }
    WebKitWebsiteDataManager* store = webkit_web_view_get_website_data_manager(view_);
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(store);
    auto* held = new std::shared_ptr<Request>(request);
    webkit_cookie_manager_get_cookies(
        cookies, address.c_str(), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<Request>> pending(static_cast<std::shared_ptr<Request>*>(data));
          GError* error = nullptr;
          GList* list = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
          if (error) {
            (*pending)->promise.set_value(unexpected(std::string(error->message)));
            g_error_free(error);
            return;
          }
          std::vector<Cookie> found;
          for (GList* item = list; item; item = item->next) {
            auto* cookie = static_cast<SoupCookie*>(item->data);
            found.push_back(Cookie{soup_cookie_get_name(cookie), soup_cookie_get_value(cookie),
                                   soup_cookie_get_domain(cookie), soup_cookie_get_path(cookie),
                                   soup_cookie_get_secure(cookie) != FALSE, soup_cookie_get_http_only(cookie) != FALSE,
                                   same_site_of(cookie)});
          }
          g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
          (*pending)->promise.set_value(std::move(found));
        },
        held);
  };
  auto& executor = app_.glib_executor();
  if (executor.on_main_thread()) {
    start();
    // The answer comes from the main loop; turn it until it has.
    while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) g_main_context_iteration(nullptr, TRUE);
  } else {
    executor.post_to_main(start);
  }
  return future.get();
}

Status<> GtkWebWindow::set_password_autosave(bool enabled) {
  return on_main([&] {
    if (closed_) return gone();
    // WebKitGTK keeps no passwords; the setting is only recorded.
    password_autosave_ = enabled;
    return kOk;
  });
}

Status<> GtkWebWindow::print() {
  if (closed()) return gone();
  // The dialog runs its own loop; the call is answered first.
  app_.executor().post_to_main([self = shared_from_this()] {
    if (self->closed_) return;
    WebKitPrintOperation* operation = webkit_print_operation_new(self->view_);
    webkit_print_operation_run_dialog(operation, self->window_);
    g_object_unref(operation);
  });
  return kOk;
}

Status<> GtkWebWindow::toggle_devtools() {
  return on_main([this] {
    if (closed_) return gone();
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
    if (devtools_open_) {
      webkit_web_inspector_close(inspector);
      devtools_open_ = false;
    } else {
      webkit_web_inspector_show(inspector);
      devtools_open_ = true;
    }
    return kOk;
  });
}

Status<> GtkWebWindow::run_on_main(std::function<void(WebView&)> job) {
  if (closed()) return gone();
  app_.executor().post_to_main([self = shared_from_this(), job = std::move(job)] {
    if (!self->closed_) job(*self);
  });
  return kOk;
}

}  // namespace tovi::shell::gtk
