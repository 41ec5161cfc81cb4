#include "shell/gtk/plugins/tray_plugin.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "shell/app.h"
#include "shell/gtk/gtk_app.h"
#include "shell/desktop/private_dir.h"
#include "shell/gtk/glib_ownership.h"
#include "shell/gtk/tray_factory.h"
#include "util/diagnostic.h"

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

// A menu with its items' connections.
struct BuiltMenu {
  GObjectPtr<GtkWidget> widget;
  std::vector<ScopedSignal> connections;
};

BuiltMenu build_menu(const std::optional<Menu>& menu, const SharedHandlers& handlers) {
  BuiltMenu built{GObjectPtr<GtkWidget>(g_object_ref_sink(gtk_menu_new())), {}};
  if (menu) {
    for (const auto& entry : menu->items) {
      GtkWidget* item = gtk_menu_item_new_with_label(entry.text.c_str());
      gtk_widget_set_sensitive(item, entry.enabled);
      g_object_set_data_full(G_OBJECT(item), "tovi-menu-id", g_strdup(entry.id.c_str()), g_free);
      attach_handlers(item, handlers);
      built.connections.emplace_back(item, "activate", G_CALLBACK(on_item_activate), nullptr);
      gtk_menu_shell_append(GTK_MENU_SHELL(built.widget.get()), item);
    }
  }
  gtk_widget_show_all(built.widget.get());
  return built;
}

// Writes the image as a PNG file the panel can read; appindicator takes icon names and paths only.
// An icon held as PNG bytes is written as it is; pixels are encoded first.
Result<std::filesystem::path> write_icon_file(const Image& icon, const std::filesystem::path& file) {
  if (!icon.valid()) return unexpected(std::string("the tray icon image is empty"));
  GCharsOut encoded;
  gsize encoded_size = 0;
  GErrorOut error;
  bool written = true;
  if (!icon.is_png()) {
    const GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(
        icon.rgba().data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width()),
        static_cast<int>(icon.height()), static_cast<int>(icon.width() * 4), nullptr, nullptr));
    written = gdk_pixbuf_save_to_buffer(pixbuf.get(), encoded.out(), &encoded_size, "png", error.out(), nullptr);
  }
  const auto* bytes = icon.is_png() ? reinterpret_cast<const gchar*>(icon.png().data()) : encoded.get();
  const auto size = icon.is_png() ? icon.png().size() : encoded_size;
  // A temporary file renamed into place: the panel never reads a part of an icon.
  if (written) written = g_file_set_contents(file.c_str(), bytes, static_cast<gssize>(size), error.out());
  if (!written) return unexpected(file.string() + ": " + message_or(error, "cannot write the icon"));
  return file;
}

// What a tray icon shows. Taken apart when it goes: the indicator leaves the panel and its icon
// file the disk. The widgets belong to the main thread, and so does this.
struct ShownTray {
  GObjectPtr<AppIndicator> indicator;
  GObjectPtr<GtkWidget> menu;
  GObjectPtr<GtkWidget> secondary_target;
  std::filesystem::path icon_file;
  // After the widgets, so they end first.
  std::vector<ScopedSignal> menu_connections;
  ScopedSignal secondary_connection;

  ~ShownTray() {
    if (indicator) app_indicator_set_status(indicator.get(), APP_INDICATOR_STATUS_PASSIVE);
    if (!icon_file.empty()) ::unlink(icon_file.c_str());
  }
};

class IndicatorTray : public Tray {
 public:
  IndicatorTray(GtkApp& app, TrayOptions options, std::optional<std::filesystem::path> icon_folder)
      : app_(app),
        id_(std::move(options.id)),
        icon_folder_(std::move(icon_folder)),
        shown_(std::make_unique<ShownTray>()) {
    handlers_ = std::make_shared<TrayHandlers>(
        TrayHandlers{&app, std::move(options.on_menu_event), std::move(options.on_icon_event)});
    const std::string indicator_id = desktop::safe_file_name(app.identifier() + "-" + id_);
    shown_->indicator.reset(app_indicator_new(indicator_id.c_str(), "", APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
    if (options.icon) (void)apply_icon(*options.icon);
    if (options.title) app_indicator_set_title(indicator(), options.title->c_str());
    else if (options.tooltip) app_indicator_set_title(indicator(), options.tooltip->c_str());
    shown_->secondary_target.reset(g_object_ref_sink(gtk_separator_menu_item_new()));
    attach_handlers(shown_->secondary_target.get(), handlers_);
    shown_->secondary_connection =
        ScopedSignal(shown_->secondary_target.get(), "activate", G_CALLBACK(on_secondary_activate), nullptr);
    apply_menu(options.menu);
    app_indicator_set_status(indicator(), APP_INDICATOR_STATUS_ACTIVE);
  }

  ~IndicatorTray() override {
    // A tray dropped on another thread is taken apart on the main one.
    if (app_.glib_executor().on_main_thread()) return;
    // The task holds the only reference, and lets it go there.
    app_.glib_executor().post_to_main([doomed = std::shared_ptr<ShownTray>(std::move(shown_))]() mutable {
      doomed.reset();
    });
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
      app_indicator_set_title(indicator(), tooltip ? tooltip->c_str() : "");
      return Ok{};
    });
  }

  AppIndicator* indicator() const { return shown_->indicator.get(); }

 private:
  // A new file name for every icon, since panels cache icons by name.
  Status<> apply_icon(const Image& icon) {
    if (!icon_folder_) return unexpected(std::string("no private folder for the tray icon"));
    static std::atomic<unsigned> generation{0};
    const auto file = *icon_folder_ / ("tray-" + desktop::safe_file_name(id_) + "-" + std::to_string(++generation) + ".png");
    auto written = write_icon_file(icon, file);
    if (!written.ok()) return unexpected(written.error());
    app_indicator_set_icon_full(indicator(), file.c_str(), "");
    if (!shown_->icon_file.empty()) ::unlink(shown_->icon_file.c_str());
    shown_->icon_file = file;
    return Ok{};
  }

  // The panel needs a menu to show the indicator at all; no menu is an empty one.
  void apply_menu(const std::optional<Menu>& menu) {
    BuiltMenu built = build_menu(menu, handlers_);
    GtkWidget* target = shown_->secondary_target.get();
    // The indicator activates its secondary target only when it is shown in its menu, so the target
    // is a separator closing the menu.
    app_indicator_set_secondary_activate_target(indicator(), nullptr);
    if (GtkWidget* parent = gtk_widget_get_parent(target)) gtk_container_remove(GTK_CONTAINER(parent), target);
    gtk_menu_shell_append(GTK_MENU_SHELL(built.widget.get()), target);
    gtk_widget_show(target);
    app_indicator_set_menu(indicator(), GTK_MENU(built.widget.get()));
    app_indicator_set_secondary_activate_target(indicator(), target);
    shown_->menu_connections = std::move(built.connections);
    shown_->menu = std::move(built.widget);
  }

  GtkApp& app_;
  std::string id_;
  std::optional<std::filesystem::path> icon_folder_;
  SharedHandlers handlers_;
  std::unique_ptr<ShownTray> shown_;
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
      util::print_diagnostic("Tray icons will have no image: " + folder.error());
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
