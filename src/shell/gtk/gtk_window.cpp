// Building a window: its content manager and web view, then the GtkWindow around them, then the
// first page.
#include "shell/gtk/gtk_window.h"

#include "shell/gtk/bridge_scripts.h"
#include "shell/gtk/desktop_theme.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/local_scheme.h"
#include "shell/desktop/rendering_choice.h"

namespace tovi::shell::gtk {
namespace {

using UserScriptPtr = GOwned<WebKitUserScript, webkit_user_script_unref>;

UserScriptPtr user_script(const std::string& source, WebKitUserContentInjectedFrames frames, const char* world) {
  constexpr auto kStart = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  return UserScriptPtr(world ? webkit_user_script_new_for_world(source.c_str(), frames, kStart, world, nullptr, nullptr)
                             : webkit_user_script_new(source.c_str(), frames, kStart, nullptr, nullptr));
}

}  // namespace

GtkWebWindow::GtkWebWindow(GtkApp& app, WindowOptions options)
    : app_(app), executor_(app.glib_executor()), label_(options.label), options_(std::move(options)) {}

// Nothing of a user's close outlives the window: its timeout, the page's question, the dialog.
GtkWebWindow::~GtkWebWindow() { end_user_close(); }

Result<std::shared_ptr<GtkWebWindow>> GtkWebWindow::create(GtkApp& app, WindowOptions options) {
  auto window = std::make_shared<GtkWebWindow>(app, std::move(options));
  if (auto built = window->build(); !built.ok()) return unexpected(built.error());
  return window;
}

Status<> GtkWebWindow::queue_while_open(std::function<void(GtkWebWindow&)> job) {
  if (closed_) return unexpected(closed_error());
  executor_.post_to_main([self = shared_from_this(), job = std::move(job)] {
    if (!self->closed_) job(*self);
  });
  return Ok{};
}

Status<> GtkWebWindow::build() {
  WebKitWebView* opener = opener_view();
  create_view(opener);
  apply_view_settings();
  create_window();
  apply_geometry();
  apply_window_state();
  apply_theme_and_icon();
  place_view();
  connect_signals();
  // A pop-up's first page is the request the engine loads into it.
  if (!opener) load_first_page();
  present();
  return Ok{};
}

WebKitWebView* GtkWebWindow::opener_view() const {
  if (!options_.popup || !options_.popup->opener) return nullptr;
  return static_cast<WebKitWebView*>(options_.popup->opener.get());
}

void GtkWebWindow::add_scripts(WebKitUserContentManager* manager) {
  auto add = [&](const std::string& source, WebKitUserContentInjectedFrames frames, const char* world) {
    webkit_user_content_manager_add_script(manager, user_script(source, frames, world).get());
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

// The window's scripts, and the bridge's message handler in its isolated world.
WebKitUserContentManager* GtkWebWindow::new_content_manager() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  add_scripts(manager);
  engine_signals_.emplace_back(manager, (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                               G_CALLBACK(on_script_message_with_reply_received), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandler, kBridgeWorld);
  return manager;
}

void GtkWebWindow::create_view(WebKitWebView* opener) {
  const GObjectPtr<WebKitUserContentManager> manager(new_content_manager());
  // Fixed at construction: in automation mode every view, pop-ups included, can be driven.
  const gboolean automated = app_.automation().active();
  if (opener) {
    // A pop-up shares its opener's process and context; the engine loads the request into it.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "user-content-manager",
                                         manager.get(), "is-controlled-by-automation", automated, nullptr));
    opener_manager_ = webkit_web_view_get_user_content_manager(opener);
  } else {
    const NetworkOptions network{options_.proxy_url, options_.ignore_certificate_errors};
    WebKitWebContext* context = app_.web_contexts().context_for(options_.profile_dir, options_.incognito, network);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                         manager.get(), "is-controlled-by-automation", automated, nullptr));
  }
  own_manager_ = manager.get();
}

void GtkWebWindow::apply_view_settings() {
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  if (options_.user_agent) webkit_settings_set_user_agent(settings, options_.user_agent->c_str());
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  if (!desktop::machine_rendering().compositing) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

void GtkWebWindow::create_window() {
  window_.reset(GTK_WINDOW(g_object_ref_sink(gtk_window_new(GTK_WINDOW_TOPLEVEL))));
  gtk_window_set_title(window_.get(), options_.title.c_str());
}

// The size asked for (a pop-up's own first), the smallest size, and a pop-up's position.
void GtkWebWindow::apply_geometry() {
  auto size = options_.inner_size;
  if (options_.popup && options_.popup->size) size = options_.popup->size;
  if (size) gtk_window_set_default_size(window_.get(), whole_pixels(size->width), whole_pixels(size->height));
  if (options_.min_inner_size) {
    GdkGeometry hints{};
    hints.min_width = whole_pixels(options_.min_inner_size->width);
    hints.min_height = whole_pixels(options_.min_inner_size->height);
    gtk_window_set_geometry_hints(window_.get(), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (options_.popup && options_.popup->position) {
    gtk_window_move(window_.get(), static_cast<int>(options_.popup->position->x),
                    static_cast<int>(options_.popup->position->y));
  }
}

void GtkWebWindow::apply_window_state() {
  gtk_window_set_resizable(window_.get(), options_.resizable);
  gtk_window_set_decorated(window_.get(), options_.decorations);
  gtk_window_set_keep_above(window_.get(), options_.always_on_top);
  placement_.asked_maximized(options_.maximized);
  placement_.asked_fullscreen(options_.fullscreen);
  if (options_.maximized) gtk_window_maximize(window_.get());
  if (options_.fullscreen) gtk_window_fullscreen(window_.get());
}

void GtkWebWindow::apply_theme_and_icon() {
  if (options_.theme) {
    theme_ = options_.theme;
    apply_prefer_dark(theme_);
  }
  if (auto icon = app_.default_window_icon()) (void)set_icon(*icon);
}

void GtkWebWindow::place_view() {
  if (!options_.drag_drop) gtk_drag_dest_unset(GTK_WIDGET(view_));
  gtk_container_add(GTK_CONTAINER(window_.get()), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
}

void GtkWebWindow::load_first_page() {
  const std::string address = std::holds_alternative<ExternalUrl>(options_.url)
                                  ? std::get<ExternalUrl>(options_.url).url
                                  : resolve_app_path(std::get<AppPath>(options_.url).path);
  webkit_web_view_load_uri(view_, address.c_str());
}

void GtkWebWindow::present() {
  if (options_.visible) {
    gtk_widget_show(GTK_WIDGET(window_.get()));
  } else {
    // Realizing without mapping allocates the widget tree at the window's size: the hidden page is
    // then laid out at its real width instead of 0x0, and the later show only has to paint it.
    gtk_widget_realize(GTK_WIDGET(window_.get()));
  }
  if (options_.focused || (options_.popup && options_.visible)) gtk_window_present(window_.get());
}

}  // namespace tovi::shell::gtk
