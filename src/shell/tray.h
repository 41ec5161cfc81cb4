// Tray icons and their menus.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/events.h"
#include "shell/image.h"

namespace tovi::shell {

class App;

struct MenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
};

struct Menu {
  std::vector<MenuItem> items;
};

using MenuEventHandler = std::function<void(App& app, const MenuEvent& event)>;
using TrayIconEventHandler = std::function<void(App& app, const TrayIconEvent& event)>;

// Everything a tray icon starts with; the icon, title, tooltip and menu may each be absent.
struct TrayOptions {
  // Empty: the shell makes a unique one.
  std::string id;
  std::optional<Image> icon;
  std::optional<std::string> title;
  std::optional<std::string> tooltip;
  std::optional<Menu> menu;
  bool menu_on_left_click = true;
  MenuEventHandler on_menu_event;
  TrayIconEventHandler on_icon_event;
};

// One tray icon, shared through TrayHandle; each change returns a Status<> so that a failure
// reaches the caller.
class Tray {
 public:
  virtual ~Tray() = default;
  virtual const std::string& id() const = 0;
  virtual Status<> set_icon(const Image& icon) = 0;
  // Both setters take optional values, so nullopt is an accepted argument.
  virtual Status<> set_menu(std::optional<Menu> menu) = 0;
  virtual Status<> set_tooltip(std::optional<std::string> tooltip) = 0;
};

using TrayHandle = std::shared_ptr<Tray>;

}  // namespace tovi::shell
