// The plugins a platform supplies, one maker each, and its image reader. The start-up sequence
// chooses which plugins to add and in what order; the global-shortcut maker and the image reader
// are for the setup hook, which adds that plugin at run time and reads the tray icon's file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "shell/global_shortcut.h"
#include "shell/image.h"
#include "shell/notification.h"
#include "shell/plugin.h"
#include "shell/single_instance.h"
#include "shell/window_state.h"

namespace tovi::shell {

class PlatformPlugins {
 public:
  virtual ~PlatformPlugins() = default;

  // Restores each window's properties selected by `flags` (window_state_flag bits) when it is
  // created, and saves them with the same set when a window closes and when the application exits.
  virtual std::shared_ptr<WindowStatePlugin> window_state(std::uint32_t flags) = 0;
  virtual std::shared_ptr<Plugin> sign_in_loopback() = 0;
  virtual std::shared_ptr<Plugin> http() = 0;
  virtual std::shared_ptr<NotificationPlugin> notification() = 0;
  // `page_link_handler`: every page gets the opener's click listener for links.
  virtual std::shared_ptr<Plugin> opener(bool page_link_handler) = 0;
  virtual std::shared_ptr<SingleInstancePlugin> single_instance(SecondInstanceHandler on_second_instance) = 0;
  virtual Result<std::shared_ptr<GlobalShortcutPlugin>> global_shortcut(ShortcutHandler handler) = 0;
  // The image in a PNG, ICO or BMP file, or why it cannot be read.
  virtual Result<Image> read_image_file(const std::filesystem::path& path) = 0;
};

}  // namespace tovi::shell
