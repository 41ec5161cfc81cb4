// The application's configuration records ("tovi.json"): reading in object or array form,
// writing a window description back as compact JSON, and copying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.h"
#include "json/writer.h"

// Some compilers in GNU mode predefine `linux` as a macro; it is a member name here.
#ifdef linux
#undef linux
#endif

namespace tovi::app {

// One value per desktop platform. The running program uses the member of its own platform.
template <class T>
struct PlatformSpecific {
  T macos{};
  T linux{};
  T windows{};

  const T& current() const { return linux; }
  bool operator==(const PlatformSpecific&) const = default;
};

struct WindowConfig {
  std::string url;
  bool hide_title_bar = false;
  bool hide_window_decorations = false;
  bool fullscreen = false;
  bool maximize = false;
  double width = 0;
  double height = 0;
  bool resizable = false;
  std::string url_type;  // "web" or "local"; checked where it is used
  bool always_on_top = false;
  bool dark_mode = false;
  bool disabled_web_shortcuts = false;
  std::string activation_shortcut;  // empty: none
  bool hide_on_close = false;
  bool incognito = false;
  bool password_autosave = false;
  std::optional<std::string> title;
  bool enable_wasm = false;
  bool enable_drag_drop = false;
  bool new_window = false;
  bool start_to_tray = false;
  bool force_internal_navigation = false;
  std::string internal_url_regex;
  bool enable_find = false;
  std::uint32_t zoom = 100;  // percent
  double min_width = 0;
  double min_height = 0;
  bool ignore_certificate_errors = false;

  bool operator==(const WindowConfig&) const = default;
};

struct ToviConfig {
  std::vector<WindowConfig> windows;
  PlatformSpecific<std::string> user_agent;
  PlatformSpecific<bool> system_tray;
  std::string system_tray_path;
  std::string proxy_url;
  std::string download_dir;
  bool basic_auth = false;
  bool multi_instance = false;
  bool multi_window = false;

  bool operator==(const ToviConfig&) const = default;
};

// Readers: the reader is positioned before the value (object or array form).
json::ReadResult<ToviConfig> read_tovi_config(json::Reader& reader);
json::ReadResult<WindowConfig> read_window_config(json::Reader& reader);
json::ReadResult<PlatformSpecific<std::string>> read_platform_strings(json::Reader& reader);
json::ReadResult<PlatformSpecific<bool>> read_platform_flags(json::Reader& reader);

// Visitors: the same, given the value's first character (already peeked, not consumed).
json::ReadResult<ToviConfig> visit_tovi_config(json::Reader& reader, char first);
json::ReadResult<WindowConfig> visit_window_config(json::Reader& reader, char first);
json::ReadResult<PlatformSpecific<std::string>> visit_platform_strings(json::Reader& reader, char first);
json::ReadResult<PlatformSpecific<bool>> visit_platform_flags(json::Reader& reader, char first);

// A key's field position in declaration order, or nullopt for a key the record skips.
std::optional<std::size_t> match_tovi_config_key(std::string_view key);
std::optional<std::size_t> match_window_config_key(std::string_view key);
std::optional<std::size_t> match_platform_key(std::string_view key);

// Reads a whole document (one value, then only whitespace).
json::ReadResult<ToviConfig> parse_tovi_config(std::string_view document);

// All 28 members in declaration order, no whitespace, `title` null when absent.
// Writing into memory cannot fail.
void write_window_config(const WindowConfig& config, json::Writer& writer);
std::string write_window_config(const WindowConfig& config);

ToviConfig clone_tovi_config(const ToviConfig& config);
std::vector<WindowConfig> clone_window_configs(const std::vector<WindowConfig>& windows);

}  // namespace tovi::app
