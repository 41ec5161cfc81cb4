// The desktop shell's settings record, read from its embedded settings document.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.h"

namespace tovi::shell {

// The shell's own name, as start-up messages name it ("Failed to parse shell config").
inline constexpr std::string_view kShellName = "Shell";

struct SecuritySettings {
  std::map<std::string, std::string> headers;  // extra response headers
  std::optional<std::string> csp;              // content security policy; none when null or absent
};

struct AppSettings {
  bool global_page_object = false;  // expose the shell's page object to every page
  SecuritySettings security;
};

struct BuildSettings {
  std::optional<std::string> frontend_dist;
};

struct InstallerSettings {
  std::vector<std::string> languages;
  std::optional<std::string> template_path;
};

struct WindowsBundleSettings {
  std::optional<std::string> digest_algorithm;
  InstallerSettings installer;
};

struct BundleSettings {
  bool active = false;
  std::vector<std::string> targets;
  std::vector<std::string> icon;
  std::vector<std::string> resources;
  WindowsBundleSettings windows;
};

struct ShellConfig {
  std::optional<std::string> product_name;  // "productName"
  std::string identifier;                   // required: names the data folder and the instance
  std::optional<std::string> version;
  std::optional<std::string> main_binary_name;  // "mainBinaryName"
  AppSettings app;
  BuildSettings build;
  BundleSettings bundle;
};

json::ReadResult<ShellConfig> read_shell_config(json::Reader& reader);
// Reads a whole document (one value, then only whitespace).
json::ReadResult<ShellConfig> parse_shell_config(std::string_view document);

}  // namespace tovi::shell
