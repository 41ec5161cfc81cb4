/*
 * Turns one window's configuration into what the window builder needs: a logical size from
 * configured pixels and the monitor scale, an optional minimum size, a title, proxy and engine
 * argument text, the last-address restore rule and the ordered list of injected scripts. Each
 * function reads only its arguments, so callers may use them in any order. proxy_settings produces
 * the argument string that browser_arguments then appends last.
 */
#include "app/window/window_settings.h"

#include <cmath>

#include "tovi_page_scripts.h"
#include "url/url.h"

namespace tovi::app {

shell::LogicalSize inner_size(const WindowConfig& window, double scale_factor) {
  // A monitor never reports less than 1 device pixel per unit; anything else is a broken answer.
  if (!(scale_factor > 0) || !std::isfinite(scale_factor)) scale_factor = 1.0;
  // Dividing turns physical pixels into logical units: 1200x900 at scale 1.5 gives 800x600. The
  // guard above also catches NaN, since NaN > 0 is false, and infinity, which would otherwise give
  // a zero size.
  return {window.width / scale_factor, window.height / scale_factor};
}

std::optional<shell::LogicalSize> minimum_inner_size(const WindowConfig& window) {
  // A set width takes the minimum height when that is positive, else the full configured height:
  // 400 and 0 on a 1200x900 window gives 400x900. Zero and negative values both count as unset.
  if (window.min_width > 0) {
    return shell::LogicalSize{window.min_width, window.min_height > 0 ? window.min_height : window.height};
  }
  // Only a height minimum is set, so the width falls back to the configured width: 0 and 500 gives
  // 1200x500.
  if (window.min_height > 0) return shell::LogicalSize{window.width, window.min_height};
  return std::nullopt;
}

std::string window_title(const WindowConfig& window, const std::optional<std::string>& product_name) {
  // Any present title wins, even an empty one, so the product name is used only when the
  // configuration has no title at all.
  if (window.title) return *window.title;
  return product_name.value_or("");
}

ProxySettings proxy_settings(std::string_view proxy_url) {
  if (proxy_url.empty()) return {};
  const auto proxy = url::Url::parse(proxy_url);
  // Unparsable text also yields no proxy, leaving both fields nullopt.
  if (!proxy) return {};

  // From here on the serialized address is kept even when no argument can be built, as for https
  // or host-less addresses.
  ProxySettings settings{proxy->href(), std::nullopt};
  const std::string_view scheme = proxy->scheme();
  // An address such as socks5:relative has no host, so it keeps the proxy URL but gets no
  // argument.
  if (!proxy->has_host() || proxy->hostname().empty()) return settings;
  std::optional<std::uint16_t> port = proxy->port();
  if (!port && scheme == "http") port = 80;
  if (!port && scheme == "socks5") port = 1080;
  // Other schemes, such as https, keep their proxy_url but get no argument, even with an explicit
  // port.
  if (port && (scheme == "http" || scheme == "socks5")) {
    settings.argument =
        "--proxy-server=" + std::string(scheme) + "://" + proxy->hostname() + ":" + std::to_string(*port);
  }
  return settings;
}

std::string browser_arguments(const WindowConfig& window, const std::optional<std::string>& proxy_argument) {
  // The base flags are always present and always first; the optional ones follow in a fixed order,
  // so the same configuration always gives the same text.
  std::string arguments =
      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
      "--disable-blink-features=AutomationControlled";
  if (window.ignore_certificate_errors) arguments += " --ignore-certificate-errors";
  if (window.enable_wasm) arguments += " --enable-features=SharedArrayBuffer --enable-unsafe-webgpu";
  if (proxy_argument) arguments += " " + *proxy_argument;
  return arguments;
}

bool restores_last_url(std::string_view label, const WindowConfig& window) {
  // All three comparisons are exact and case-sensitive: a label of "Tovi" or a type of "Web" does
  // not match.
  return label == kMainWindowLabel && window.url_type == "web" && !window.incognito;
}

std::optional<std::string> restorable_last_url(std::string_view stored_text) {
  const auto address = url::Url::parse(stored_text);
  // Parsing normalizes the text, so the returned href can differ from what was stored (lowercased
  // scheme and host, an added trailing slash). File, about, javascript and relative forms all give
  // nullopt.
  if (!address || (address->scheme() != "http" && address->scheme() != "https")) return std::nullopt;
  return address->href();
}

std::string configuration_script(const WindowConfig& window) {
  // init_scripts places this script first, so the object exists before any later script runs.
  return "window.toviConfig = " + write_window_config(window);
}

std::vector<shell::InitScript> init_scripts(const WindowConfig& window) {
  namespace scripts = tovi::page_scripts;
  using shell::ScriptFrames;
  std::vector<shell::InitScript> list;
  // The first four entries run in every frame, including nested ones; the rest run only in the
  // top-level document.
  list.push_back({configuration_script(window), ScriptFrames::AllFrames});
  list.push_back({std::string(scripts::link_utils()), ScriptFrames::AllFrames});
  list.push_back({std::string(scripts::signin_detection()), ScriptFrames::AllFrames});
  list.push_back({std::string(scripts::frame_link_bridge()), ScriptFrames::AllFrames});
  list.push_back({std::string(scripts::style_injection()), ScriptFrames::MainFrameOnly});
  // The find panel is the only conditional entry: without it the list has nine scripts, with it
  // ten.
  if (window.enable_find) list.push_back({std::string(scripts::find_panel()), ScriptFrames::MainFrameOnly});
  list.push_back({std::string(scripts::toast()), ScriptFrames::MainFrameOnly});
  list.push_back({std::string(scripts::main_script()), ScriptFrames::MainFrameOnly});
  list.push_back({std::string(scripts::site_stylesheet()), ScriptFrames::MainFrameOnly});
  list.push_back({std::string(scripts::theme_watcher()), ScriptFrames::MainFrameOnly});
  return list;
}

}  // namespace tovi::app
