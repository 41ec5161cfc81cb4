// The decisions of the window builder that need nothing but the configuration: size, title,
// browser arguments, proxy, restore rule and the injected scripts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/tovi_config.h"
#include "shell/window.h"
#include "shell/window_options.h"

namespace tovi::app {

inline constexpr std::string_view kMainWindowLabel = "tovi";
// The profile folder's name when the shell settings carry no product name.
inline constexpr std::string_view kDefaultProfileName = "tovi";
inline constexpr std::string_view kLastUrlFileName = "last-url.txt";

// The configured size is in physical pixels of the primary monitor; the window takes logical units.
shell::LogicalSize inner_size(const WindowConfig& window, double scale_factor);

// In logical units, not scaled; nullopt when neither minimum is set.
std::optional<shell::LogicalSize> minimum_inner_size(const WindowConfig& window);

// The window's "title" when present (even empty), else the product name, else "".
std::string window_title(const WindowConfig& window, const std::optional<std::string>& product_name);

// The proxy the web view uses, and its browser argument where one applies.
struct ProxySettings {
  std::optional<std::string> proxy_url;  // the parsed address, serialized
  std::optional<std::string> argument;   // "--proxy-server=scheme://host:port"
};

// Empty or unparsable text: no proxy. Only http and socks5 proxies with a host get an argument.
ProxySettings proxy_settings(std::string_view proxy_url);

// The engine's argument text, in a fixed order, the proxy argument last.
std::string browser_arguments(const WindowConfig& window, const std::optional<std::string>& proxy_argument);

// Only the main window of a "web" configuration, outside incognito, reopens the last address.
bool restores_last_url(std::string_view label, const WindowConfig& window);

// The stored text as the address to open: an absolute http or https URL, else nullopt.
std::optional<std::string> restorable_last_url(std::string_view stored_text);

// "window.toviConfig = " and the window description as JSON.
std::string configuration_script(const WindowConfig& window);

// Every script injected into the window's documents, in the order they run.
std::vector<shell::InitScript> init_scripts(const WindowConfig& window);

}  // namespace tovi::app
