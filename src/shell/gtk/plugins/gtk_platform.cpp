/*
 * Implements the Linux platform. Building adds the tray plugin to the builder and then delegates
 * to the GTK backend. Each accessor makes a new plugin from its factory on every call.
 */
#include "shell/gtk/plugins/gtk_platform.h"

#include <string>
#include <utility>

#include "shell/context/app_context.h"
#include "shell/desktop/opener_plugin.h"
#include "shell/desktop/single_instance_plugin.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/image_file/image_file.h"
#include "shell/gtk/plugins/global_shortcut_plugin.h"
#include "shell/gtk/plugins/notification_plugin.h"
#include "shell/gtk/plugins/tray_plugin.h"
#include "shell/gtk/plugins/window_state_plugin.h"

namespace tovi::shell::gtk {
namespace {

// A plugin that overrides only its name, so the application can list it without gaining any
// behaviour.
class NameOnlyPlugin : public Plugin {
 public:
  explicit NameOnlyPlugin(std::string name) : name_(std::move(name)) {}
  std::string_view name() const override { return name_; }

 private:
  std::string name_;
};

}  // namespace

Result<std::shared_ptr<App>> GtkPlatform::build(AppBuilder builder, AppContext&& context) {
  // Added before building so that the tray plugin's on_build can install the tray factory on the
  // GtkApp.
  builder.plugin(make_tray_plugin());
  return GtkBackend().build(std::move(builder), std::move(context));
}

std::shared_ptr<WindowStatePlugin> GtkPlatform::window_state(std::uint32_t flags) {
  return make_window_state_plugin(flags);
}

// Reported under the name "oauth".
std::shared_ptr<Plugin> GtkPlatform::sign_in_loopback() { return std::make_shared<NameOnlyPlugin>("oauth"); }

std::shared_ptr<Plugin> GtkPlatform::http() { return std::make_shared<NameOnlyPlugin>("http"); }

std::shared_ptr<NotificationPlugin> GtkPlatform::notification() { return make_notification_plugin(); }

std::shared_ptr<Plugin> GtkPlatform::opener(bool page_link_handler) { return desktop::make_opener_plugin(page_link_handler); }

std::shared_ptr<SingleInstancePlugin> GtkPlatform::single_instance(SecondInstanceHandler on_second_instance) {
  return desktop::make_single_instance_plugin(std::move(on_second_instance));
}

Result<std::shared_ptr<GlobalShortcutPlugin>> GtkPlatform::global_shortcut(ShortcutHandler handler) {
  return make_global_shortcut_plugin(std::move(handler));
}

// Qualified with gtk:: because an unqualified call would resolve to this member and recurse.
Result<Image> GtkPlatform::read_image_file(const std::filesystem::path& path) { return gtk::read_image_file(path); }

}  // namespace tovi::shell::gtk
