// The Linux desktop under the shell: the GTK backend with tray icons as StatusNotifierItems, and
// the platform's plugins (window state, notifications, the desktop's default handler, a Unix-socket
// single instance, keybinder shortcuts) and image reader (gdk-pixbuf). main() hands it to the
// start-up sequence both as the backend and as the source of plugins.
#pragma once

#include "shell/app_builder.h"
#include "shell/platform_plugins.h"

namespace tovi::shell::gtk {

class GtkPlatform : public Backend, public PlatformPlugins {
 public:
  // Builds on the GTK backend, with the tray plugin added after the application's plugins.
  Result<std::shared_ptr<App>> build(AppBuilder builder, AppContext&& context) override;

  std::shared_ptr<WindowStatePlugin> window_state(std::uint32_t flags) override;
  // The HTTP and sign-in loopback plugins are their names only: the permission tables grant none
  // of their commands, so pages could not reach anything they offered.
  std::shared_ptr<Plugin> sign_in_loopback() override;
  std::shared_ptr<Plugin> http() override;
  std::shared_ptr<NotificationPlugin> notification() override;
  std::shared_ptr<Plugin> opener(bool page_link_handler) override;
  std::shared_ptr<SingleInstancePlugin> single_instance(SecondInstanceHandler on_second_instance) override;
  Result<std::shared_ptr<GlobalShortcutPlugin>> global_shortcut(ShortcutHandler handler) override;
  // gdk-pixbuf's reading of PNG, ICO and BMP files.
  Result<Image> read_image_file(const std::filesystem::path& path) override;
};

}  // namespace tovi::shell::gtk
