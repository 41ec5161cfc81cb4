#include "shell/gtk/plugins/tray_plugin.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "shell/app.h"
#include "shell/gtk/gtk_app.h"
#include "shell/desktop/private_dir.h"
#include "shell/gtk/tray_factory.h"

namespace tovi::shell::gtk {
namespace {

// What the menu items and the secondary target call back into. Shared with the widgets, so a
// callback never outlives it, whatever thread drops the tray.
struct TrayHandlers {
  App* app = nullptr;
  MenuEventHandler on_menu_event;
  TrayIconEventHandler on_icon_event;
};
using SharedHandlers = std::shared_ptr<TrayHandlers>;

void attach_handlers(GtkWidget* widget, const SharedHandlers& handlers) {
  g_object_set_data_full(G_OBJECT(widget), "tovi-tray-handlers", new SharedHandlers(handlers),
                         [](gpointer data) { delete static_cast<SharedHandlers*>(data); });
}

const SharedHandlers& handlers_of(GtkWidget* widget) {
  return *static_cast<SharedHandlers*>(g_object_get_data(G_OBJECT(widget), "tovi-tray-handlers"));
}

void on_item_activate(GtkMenuItem* item, gpointer) {
  const auto& handlers = handlers_of(GTK_WIDGET(item));
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "tovi-menu-id"));
  if (handlers->on_menu_event && id) handlers->on_menu_event(*handlers->app, MenuEvent{id});
}

void on_secondary_activate(GtkMenuItem* item, gpointer) {
  const auto& handlers = handlers_of(GTK_WIDGET(item));
  if (!handlers->on_icon_event) return;
  TrayIconEvent click;
  click.kind = TrayIconEvent::Kind::Click;
  click.button = MouseButton::Left;
  click.state = MouseButtonState::Pressed;
  handlers->on_icon_event(*handlers->app, click);
  click.state = MouseButtonState::Released;
  handlers->on_icon_event(*handlers->app, click);
}

GtkWidget* build_menu(const std::optional<Menu>& menu, const SharedHandlers& handlers) {
  GtkWidget* widget = gtk_menu_new();
  if (menu) {
    for (const auto& entry : menu->items) {
      GtkWidget* item = gtk_menu_item_new_with_label(entry.text.c_str());
      gtk_widget_set_sensitive(item, entry.enabled);
      g_object_set_data_full(G_OBJECT(item), "tovi-menu-id", g_strdup(entry.id.c_str()), g_free);
      attach_handlers(item, handlers);
      g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), nullptr);
      gtk_menu_shell_append(GTK_MENU_SHELL(widget), item);
    }
  }
  gtk_widget_show_all(widget);
  return g_object_ref_sink(widget);
}

// Writes the image as a PNG file the panel can read; appindicator takes icon names and paths only.
// An icon held as PNG bytes is written as it is; pixels are encoded first.
Result<std::filesystem::path> write_icon_file(const Image& icon, const std::filesystem::path& file) {
  if (!icon.valid()) return unexpected(std::string("the tray icon image is empty"));
  gchar* encoded = nullptr;
  gsize encoded_size = 0;
  GError* error = nullptr;
  bool written = true;
  if (!icon.is_png()) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba().data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                 static_cast<int>(icon.width()), static_cast<int>(icon.height()),
                                                 static_cast<int>(icon.width() * 4), nullptr, nullptr);
    written = gdk_pixbuf_save_to_buffer(pixbuf, &encoded, &encoded_size, "png", &error, nullptr);
    g_object_unref(pixbuf);
  }
  const auto* bytes = icon.is_png() ? reinterpret_cast<const gchar*>(icon.png().data()) : encoded;
  const auto size = icon.is_png() ? icon.png().size() : encoded_size;
  // A temporary file renamed into place: the panel never reads a part of an icon.
  if (written) written = g_file_set_contents(file.c_str(), bytes, static_cast<gssize>(size), &error);
  g_free(encoded);
  if (!written) {
    std::string text = file.string() + ": " + (error ? error->message : "cannot write the icon");
    if (error) g_error_free(error);
    return unexpected(std::move(text));
  }
  return file;
}

class IndicatorTray : public Tray {
 public:
  IndicatorTray(GtkApp& app, TrayOptions options, std::optional<std::filesystem::path> icon_folder)
      : app_(app), id_(std::move(options.id)), icon_folder_(std::move(icon_folder)) {
    handlers_ = std::make_shared<TrayHandlers>(
        TrayHandlers{&app, std::move(options.on_menu_event), std::move(options.on_icon_event)});
    const std::string indicator_id = desktop::safe_file_name(app.identifier() + "-" + id_);
    indicator_ = app_indicator_new(indicator_id.c_str(), "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (options.icon) (void)apply_icon(*options.icon);
    if (options.title) app_indicator_set_title(indicator_, options.title->c_str());
    else if (options.tooltip) app_indicator_set_title(indicator_, options.tooltip->c_str());
    secondary_target_ = g_object_ref_sink(gtk_separator_menu_item_new());
    attach_handlers(secondary_target_, handlers_);
    g_signal_connect(secondary_target_, "activate", G_CALLBACK(on_secondary_activate), nullptr);
    apply_menu(options.menu);
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  }

  ~IndicatorTray() override {
    // The widgets belong to the main thread; a tray dropped elsewhere is taken apart there.
    struct Parts {
      AppIndicator* indicator;
      GtkWidget* menu;
      GtkWidget* target;
      std::filesystem::path icon_file;
    };
    auto* parts = new Parts{indicator_, menu_, secondary_target_, icon_file_};
    auto take_apart = [](gpointer data) -> gboolean {
      auto* doomed = static_cast<Parts*>(data);
      app_indicator_set_status(doomed->indicator, APP_INDICATOR_STATUS_PASSIVE);
      g_object_unref(doomed->indicator);
      if (doomed->menu) g_object_unref(doomed->menu);
      g_object_unref(doomed->target);
      if (!doomed->icon_file.empty()) ::unlink(doomed->icon_file.c_str());
      delete doomed;
      return G_SOURCE_REMOVE;
    };
    if (app_.glib_executor().on_main_thread()) {
      take_apart(parts);
    } else {
      g_idle_add(take_apart, parts);
    }
  }

  const std::string& id() const override { return id_; }

  Status<> set_icon(const Image& icon) override {
    return app_.glib_executor().call_on_main([&] { return apply_icon(icon); });
  }

  Status<> set_menu(std::optional<Menu> menu) override {
    return app_.glib_executor().call_on_main([&]() -> Status<> {
      apply_menu(menu);
      return Ok{};
    });
  }

  Status<> set_tooltip(std::optional<std::string> tooltip) override {
    return app_.glib_executor().call_on_main([&]() -> Status<> {
      app_indicator_set_title(indicator_, tooltip ? tooltip->c_str() : "");
      return Ok{};
    });
  }

  AppIndicator* indicator() const { return indicator_; }

 private:
  // A new file name for every icon, since panels cache icons by name.
  Status<> apply_icon(const Image& icon) {
    if (!icon_folder_) return unexpected(std::string("no private folder for the tray icon"));
    static std::atomic<unsigned> generation{0};
    const auto file = *icon_folder_ / ("tray-" + desktop::safe_file_name(id_) + "-" + std::to_string(++generation) + ".png");
    auto written = write_icon_file(icon, file);
    if (!written.ok()) return unexpected(written.error());
    app_indicator_set_icon_full(indicator_, file.c_str(), "");
    if (!icon_file_.empty()) ::unlink(icon_file_.c_str());
    icon_file_ = file;
    return Ok{};
  }

  // The panel needs a menu to show the indicator at all; no menu is an empty one.
  void apply_menu(const std::optional<Menu>& menu) {
    GtkWidget* built = build_menu(menu, handlers_);
    // The indicator activates its secondary target only when it is shown in its menu, so the target
    // is a separator closing the menu.
    app_indicator_set_secondary_activate_target(indicator_, nullptr);
    if (GtkWidget* parent = gtk_widget_get_parent(secondary_target_)) {
      gtk_container_remove(GTK_CONTAINER(parent), secondary_target_);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(built), secondary_target_);
    gtk_widget_show(secondary_target_);
    app_indicator_set_menu(indicator_, GTK_MENU(built));
    app_indicator_set_secondary_activate_target(indicator_, secondary_target_);
    if (menu_) g_object_unref(menu_);
    menu_ = built;
  }

  GtkApp& app_;
  std::string id_;
  std::optional<std::filesystem::path> icon_folder_;
  SharedHandlers handlers_;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  GtkWidget* secondary_target_ = nullptr;
  std::filesystem::path icon_file_;
};

class TrayPlugin : public Plugin {
 public:
  std::string_view name() const override { return kTrayPluginName; }

  Status<> on_build(App& app) override {
    auto* gtk_app = dynamic_cast<GtkApp*>(&app);
    if (!gtk_app) return Ok{};
    std::optional<std::filesystem::path> icon_folder;
    if (auto folder = desktop::private_runtime_dir(app.identifier()); folder.ok()) {
      icon_folder = *folder;
    } else {
      std::fprintf(stderr, "[Tovi] Tray icons will have no image: %s\n", folder.error().c_str());
    }
    gtk_app->set_tray_factory([icon_folder](App& owner, TrayOptions options) -> Result<TrayHandle> {
      auto& gtk_owner = static_cast<GtkApp&>(owner);
      return TrayHandle(std::make_shared<IndicatorTray>(gtk_owner, std::move(options), icon_folder));
    });
    return Ok{};
  }
};

}  // namespace

std::shared_ptr<Plugin> make_tray_plugin() { return std::make_shared<TrayPlugin>(); }

void* indicator_of(const Tray& tray) {
  const auto* made = dynamic_cast<const IndicatorTray*>(&tray);
  return made ? made->indicator() : nullptr;
}

}  // namespace tovi::shell::gtk
