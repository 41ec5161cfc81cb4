// Everything fixed at build time that the shell needs to build the application. Data only: the program
// fills it once (on its context thread) and moves it into `AppBuilder::build`; the shell owns it from then.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/context/asset_table.h"
#include "shell/image.h"
#include "shell/permissions/permissions.h"

namespace tovi::shell {

// A tray icon that the shell creates by itself while it builds the application.
struct TrayEntry {
  std::string id;                      // "tovi-tray"
  std::string icon_path;               // named for packaging; the icon in use is AppContext::tray_icon
  std::optional<std::string> title;    // none
  std::optional<std::string> tooltip;  // none
  bool icon_as_template = false;
  bool menu_on_left_click = true;
};

// The shell's settings as compiled into the executable.
struct CompiledSettings {
  std::string product_name;      // "Melowyn"
  std::string main_binary_name;  // "tovi-melowyn"
  std::string version;           // "1.0.0"
  std::string identifier;        // reverse-domain application identifier
  bool with_global_page_object = true;  // install the shell's page object in every page
  std::optional<std::string> content_security_policy;            // none
  std::vector<std::pair<std::string, std::string>> extra_headers;  // none
  // Labels of windows the shell opens by itself while it builds the application: none, the setup
  // hook builds the main window.
  std::vector<std::string> windows;
  std::optional<TrayEntry> tray;
  std::string frontend_dist;              // "../dist"
  std::vector<std::string> bundle_icons;  // packaging only
};

struct SemanticVersion {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::string pre_release;  // "" when none
  std::string build;        // "" when none

  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

struct PackageInfo {
  std::string name;  // the product name, "Melowyn"
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;  // "tovi"
};

struct AppContext {
  CompiledSettings settings;
  AssetTable assets;
  PackageInfo package;
  permissions::PermissionTables permissions;
  // Built-in icons, referenced in place in the executable's read-only data.
  Image default_window_icon;  // 256 x 256
  Image tray_icon;            // 512 x 512
  // Scripts of the shell's plugins that carry a page-side part, added to every page the shell loads
  // when the global page object is on; referenced in place.
  std::vector<std::string_view> plugin_page_scripts;
};

}  // namespace tovi::shell
