// Builds the application context: the compiled shell settings, package information, permission tables,
// icons and the asset table of the local origin.
#pragma once

#include <string_view>

#include "base/result.h"
#include "shell/context/app_context.h"
#include "shell/settings/shell_config.h"

namespace tovi::startup {

// The application's native commands, as pages invoke them.
inline constexpr std::string_view kAppCommands[] = {
    "clear_dock_badge", "close_notification", "download_file",     "increment_dock_badge", "send_notification",
    "set_dock_badge",   "set_dock_badge_label", "set_zoom",        "update_theme_mode",    "webview_navigate",
};

// The shell's own tray icon, created while the application is built (the setup hook removes it).
inline constexpr std::string_view kShellTrayId = "tovi-tray";

// The permission document built into the executable (capability "tovi-capability").
std::string_view capability_document();

// "/cli.js" (Brotli-compressed in the executable) and the one script hash source.
shell::AssetTable build_asset_table();

// The manifests and the table resolved from the permission document. Throws std::runtime_error when
// the document does not read or resolve; with the compiled document that cannot happen.
shell::permissions::PermissionTables compiled_permission_tables();

// "1.0.0", "1.2.3-beta.1+build.5". Leading zeros in numbers are refused, as the standard says.
Result<shell::SemanticVersion> parse_semantic_version(std::string_view text);

// Builds the context from the shell settings read at start. Runs on the context thread; throws
// std::runtime_error on a malformed version text, which ends that thread abnormally.
shell::AppContext create_app_context(shell::AssetTable assets, const shell::ShellConfig& shell_config);

}  // namespace tovi::startup
