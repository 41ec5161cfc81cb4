// The permission manifests of the shell's core groups and plugins, and the application manifest's form.
#include <initializer_list>
#include <optional>

#include "shell/permissions/permissions.h"

namespace tovi::shell::permissions {
namespace {

// Only underscores change: "set_app_theme" becomes "set-app-theme"; letters keep their case.
std::string kebab_case(std::string_view snake) {
  std::string out(snake);
  for (char& c : out) {
    if (c == '_') c = '-';
  }
  return out;
}

// One "allow-" and one "deny-" permission per command; the default set lists commands it allows, or
// (starting with "core:" or holding "allow-") full member names.
Manifest make_manifest(std::string key, std::initializer_list<std::string_view> commands,
                       std::initializer_list<std::string_view> default_members) {
  Manifest manifest;
  manifest.key = std::move(key);
  // Each command gives two permissions in a row; "emit_to" gives "allow-emit-to" allowing
  // "emit_to", then "deny-emit-to" denying it, so the command name inside stays in snake case.
  for (std::string_view command : commands) {
    manifest.permissions.push_back({"allow-" + kebab_case(command), {std::string(command)}, {}});
    manifest.permissions.push_back({"deny-" + kebab_case(command), {}, {std::string(command)}});
  }
  // The set is engaged even with no members, so "<key>:default" resolves to nothing instead of
  // failing as not found.
  manifest.default_set.emplace();
  for (std::string_view member : default_members) {
    // "core:app:default" (colon) and "allow-default-urls" (prefix) are kept as written;
    // "default_window_icon" becomes "allow-default-window-icon".
    bool named = member.find(':') != std::string_view::npos || member.starts_with("allow-");
    manifest.default_set->push_back(named ? std::string(member) : "allow-" + kebab_case(member));
  }
  return manifest;
}

}  // namespace

// Unlike make_manifest, all allow permissions come first and all deny ones after, and default_set
// stays nullopt, so the identifier "default" fails as not found.
Manifest make_app_manifest(std::span<const std::string_view> commands) {
  Manifest manifest;
  manifest.key = std::string(kAppManifestKey);
  for (std::string_view command : commands) {
    manifest.permissions.push_back({"allow-" + kebab_case(command), {std::string(command)}, {}});
  }
  for (std::string_view command : commands) {
    manifest.permissions.push_back({"deny-" + kebab_case(command), {}, {std::string(command)}});
  }
  return manifest;
}

// Each key here is what a permission identifier names before its last colon; command keys drop a
// leading "core:", so "core:window" commands are keyed "plugin:window|...".
std::vector<Manifest> shell_manifests() {
  std::vector<Manifest> manifests;
  // The "core" manifest holds no commands; its default set only names each core group's default
  // set, a nesting that resolve follows one level down.
  manifests.push_back(make_manifest("core", {},
                                    {"core:app:default", "core:event:default", "core:image:default",
                                      "core:menu:default", "core:path:default", "core:resources:default",
                                      "core:tray:default", "core:webview:default", "core:window:default"}));
  // Only the first four commands are in the default set; set_app_theme, app_show and app_hide need
  // their allow- permission named explicitly.
  manifests.push_back(make_manifest(
      "core:app", {"version", "name", "identifier", "default_window_icon", "set_app_theme", "app_show", "app_hide"},
      {"version", "name", "identifier", "default_window_icon"}));
  manifests.push_back(make_manifest("core:event", {"listen", "unlisten", "emit", "emit_to"},
                                    {"listen", "unlisten", "emit", "emit_to"}));
  manifests.push_back(make_manifest("core:image", {"new", "from_bytes", "from_path", "rgba", "size"},
                                    {"new", "from_bytes", "from_path", "rgba", "size"}));
  manifests.push_back(make_manifest("core:menu", {"new", "append", "remove", "items", "popup", "set_text", "set_enabled"},
                                    {"new", "append", "remove", "items", "popup", "set_text", "set_enabled"}));
  manifests.push_back(make_manifest(
      "core:path",
      {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"},
      {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename", "is_absolute"}));
  manifests.push_back(make_manifest("core:resources", {"close"}, {"close"}));
  manifests.push_back(make_manifest("core:tray",
                                    {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip",
                                     "set_title", "set_visible"},
                                    {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip",
                                      "set_title", "set_visible"}));
  // Only get_all_webviews is allowed by default; zoom, print and devtools toggling must be named.
  manifests.push_back(make_manifest(
      "core:webview", {"get_all_webviews", "set_webview_zoom", "print", "internal_toggle_devtools"},
      {"get_all_webviews"}));
  // The default set lists ten of the window commands; the rest, such as close, set_size or
  // set_focus, must be granted by name.
  manifests.push_back(make_manifest(
      "core:window",
      {"theme", "start_dragging", "toggle_maximize", "is_fullscreen", "set_fullscreen", "set_resizable", "maximize",
       "minimize", "close", "title", "set_title", "show", "hide", "is_visible", "is_maximized", "is_minimized",
       "is_focused", "set_focus", "unmaximize", "unminimize", "center", "inner_size", "outer_size", "scale_factor",
       "set_size", "set_always_on_top", "set_decorations", "set_icon"},
      {"theme", "title", "is_fullscreen", "is_visible", "is_maximized", "is_minimized", "is_focused", "inner_size",
        "outer_size", "scale_factor"}));
  // An empty default list still leaves an engaged set, so "global-shortcut:default" grants nothing
  // rather than failing.
  manifests.push_back(
      make_manifest("global-shortcut", {"register", "unregister", "unregister_all", "is_registered"}, {}));
  manifests.push_back(make_manifest("http",
                                    {"fetch", "fetch_cancel", "fetch_send", "fetch_read_body", "fetch_cancel_body"},
                                    {"fetch", "fetch_cancel", "fetch_send", "fetch_read_body", "fetch_cancel_body"}));
  manifests.push_back(make_manifest(
      "notification",
      {"is_permission_granted", "request_permission", "notify", "register_action_types", "register_listener",
       "cancel", "get_pending", "remove_active", "get_active", "check_permissions", "show", "batch", "list_channels",
       "delete_channel", "create_channel", "permission_state"},
      {"is_permission_granted", "request_permission", "notify", "register_action_types", "register_listener",
        "cancel", "get_pending", "remove_active", "get_active", "check_permissions", "show", "batch",
        "list_channels", "delete_channel", "create_channel", "permission_state"}));
  {
    // With the set reset, "oauth:default" fails with "Permission oauth:default not found".
    Manifest oauth = make_manifest("oauth", {"start", "cancel"}, {});
    oauth.default_set.reset();  // no default set at all
    manifests.push_back(std::move(oauth));
  }
  {
    // "allow-default-urls" is kept as written by the member rule and refers to the permission
    // pushed just below.
    Manifest opener = make_manifest("opener", {"open_url", "open_path", "reveal_item_in_dir"},
                                    {"open_url", "reveal_item_in_dir", "allow-default-urls"});
    // Carries the opener's default address scope (mail, telephone and web addresses); allows no command.
    opener.permissions.push_back({"allow-default-urls", {}, {}});
    manifests.push_back(std::move(opener));
  }
  // Only "open" is allowed by default; execute, spawn, stdin_write and kill must be named.
  manifests.push_back(
      make_manifest("shell", {"execute", "spawn", "stdin_write", "kill", "open"}, {"open"}));
  manifests.push_back(make_manifest("window-state", {"save_window_state", "restore_state", "filename"},
                                    {"save_window_state", "restore_state", "filename"}));
  return manifests;
}

}  // namespace tovi::shell::permissions
