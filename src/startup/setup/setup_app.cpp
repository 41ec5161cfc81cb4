/*
 * Runs the setup hook's steps in order. It grants configured remote origins a capability,
 * registers the multi-window state, opens the main window, places or removes the tray, binds the
 * activation shortcut and schedules the delayed first show. Errors from the origin grant, the main
 * window or tray creation end setup with that error, while shortcut problems are only printed. The
 * shared visibility flag goes to the tray handlers, the shortcut handler and the delayed show, so
 * whichever acts first decides.
 */
#include "startup/setup/setup_app.h"

#include <memory>
#include <optional>
#include <utility>

#include "app/state/multi_window_state.h"
#include "app/tray/tray_handlers.h"
#include "app/window/web_view_window.h"
#include "app/window/window_settings.h"
#include "startup/lifecycle/main_window_visibility.h"
#include "startup/setup/remote_origins.h"
#include "startup/setup/shortcut_parser.h"
#include "shell/permissions/permissions.h"
#include "util/diagnostic.h"

namespace tovi::startup {
namespace {

Status<> grant_configured_origins(shell::App& app, const app::ToviConfig& config, std::string_view document) {
  auto origins = configured_remote_origins(config.windows);
  if (!origins.ok()) return unexpected(origins.error());
  if (origins->empty()) return Ok{};  // the document is not even read

  // The parsed document supplies the permissions; identifier, local and remote_urls are
  // overwritten below, and its other fields are kept.
  auto capability = shell::permissions::parse_capability(document);
  if (!capability.ok()) return unexpected(capability.error());
  capability->identifier = std::string(kConfiguredOriginsCapability);
  capability->local = false;
  capability->remote_urls = std::move(origins).value();
  return app.add_capability(*capability);
}

std::optional<shell::Image> tray_icon(const shell::App& app, const SetupInputs& inputs) {
  const std::string& path = inputs.tovi_config.system_tray_path;
  // With an empty path or no read_image_file callback, the default window icon is used directly.
  if (!path.empty() && inputs.read_image_file) {
    // An unreadable file falls back to the window icon without a word.
    if (auto icon = inputs.read_image_file(path); icon.ok()) return std::move(icon).value();
  }
  // The fallback order is the configured file, then the app's default window icon, then no icon
  // with a diagnostic.
  if (auto icon = app.default_window_icon()) return icon;
  util::print_diagnostic("No tray icon available; tray will build without an icon.");
  return std::nullopt;
}

Status<> put_tray_in_place(shell::App& app, const SetupInputs& inputs) {
  if (!inputs.tray_enabled) {
    (void)app.remove_tray(inputs.shell_tray_id);
    return Ok{};
  }
  shell::TrayOptions options;
  options.menu = tray_menu(inputs.multi_window);
  (void)app.remove_tray(inputs.shell_tray_id);
  options.on_menu_event = [handled = inputs.visibility_handled](shell::App& a, const shell::MenuEvent& event) {
    app::handle_tray_menu_event(a, event, handled);
  };
  options.on_icon_event = [handled = inputs.visibility_handled](shell::App& a, const shell::TrayIconEvent& event) {
    app::handle_tray_icon_event(a, event, handled);
  };
  // The icon may be empty; create_tray is still called with it.
  options.icon = tray_icon(app, inputs);
  auto tray = app.create_tray(std::move(options));
  if (!tray.ok()) return unexpected(tray.error());
  return Ok{};
}

void bind_activation_shortcut(shell::App& app, const SetupInputs& inputs) {
  const std::string& text = inputs.activation_shortcut;
  auto shortcut = parse_shortcut(text);
  if (!shortcut.ok()) {
    util::print_diagnostic("Invalid activation shortcut '" + text + "': " + shortcut.error());
    return;
  }
  // One state object is created per binding and shared by every trigger of the handler.
  auto state = std::make_shared<app::ActivationShortcutState>();
  shell::ShortcutHandler handler = [state, handled = inputs.visibility_handled, configured = *shortcut](
                                       shell::App& a, const shell::Shortcut& triggered, const shell::ShortcutEvent&) {
    app::handle_activation_shortcut(a, triggered, *state, handled, configured);
  };

  // Without a factory, a fixed error message takes the same reporting path as a failing factory.
  Result<std::shared_ptr<shell::GlobalShortcutPlugin>> plugin =
      inputs.make_global_shortcut_plugin
          ? inputs.make_global_shortcut_plugin(std::move(handler))
          : Result<std::shared_ptr<shell::GlobalShortcutPlugin>>(
                unexpected(std::string("global shortcuts are not available on this platform")));
  // Factory failure and add_plugin failure are folded into one status, so a single diagnostic
  // covers both and setup continues.
  Status<> added = plugin.ok() ? app.add_plugin(*plugin) : Status<>(unexpected(plugin.error()));
  if (!added.ok()) {
    util::print_diagnostic("Failed to register global shortcut plugin '" + text + "': " + added.error() +
                           "; continuing without it.");
    return;
  }
  // This is reached only once the plugin has been added; a failed binding is printed and the
  // plugin stays registered.
  if (auto bound = (*plugin)->register_shortcut(*shortcut); !bound.ok()) {
    util::print_diagnostic("Failed to bind global shortcut '" + text + "': " + bound.error());
  }
}

}  // namespace

shell::Menu tray_menu(bool multi_window) {
  const shell::MenuItem new_window{std::string(app::kTrayNewWindowItem), "New Window"};
  shell::Menu menu;
  // "New Window" is added first only in multi-window mode; otherwise the menu holds Hide, Show and
  // Quit, three items.
  if (multi_window) menu.items.push_back(new_window);
  menu.items.push_back({std::string(app::kTrayHideItem), "Hide"});
  menu.items.push_back({std::string(app::kTrayShowItem), "Show"});
  menu.items.push_back({std::string(app::kTrayQuitItem), "Quit"});
  return menu;
}

Status<> setup_app(shell::App& app, SetupInputs inputs) {
  // The origin grant comes first, so a bad web address fails setup before any window opens.
  if (auto granted = grant_configured_origins(app, inputs.tovi_config, inputs.capability_document); !granted.ok()) {
    return granted;
  }

  (void)app.manage(std::make_shared<app::MultiWindowState>(inputs.shell_config,
                                                           app::clone_tovi_config(inputs.tovi_config)));

  auto main = app::open_configured_window(app, inputs.tovi_config, inputs.shell_config,
                                          std::string(app::kMainWindowLabel));
  // The tray, shortcut and delayed show below all depend on the main window having opened.
  if (!main.ok()) return unexpected(main.error());

  if (auto tray = put_tray_in_place(app, inputs); !tray.ok()) return tray;

  // An empty shortcut text skips binding entirely, without a diagnostic.
  if (!inputs.activation_shortcut.empty()) bind_activation_shortcut(app, inputs);

  // With start_hidden nothing is scheduled here, so the window stays hidden until the tray, the
  // shortcut or a second launch shows it.
  if (!inputs.start_hidden) show_main_window_later(app, std::move(main).value(), inputs.visibility_handled);
  return Ok{};
}

}  // namespace tovi::startup
