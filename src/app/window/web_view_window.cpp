#include "app/window/web_view_window.h"

#include <filesystem>
#include <system_error>

#include "app/invoke/web_view_commands.h"
#include "app/window/last_url_file.h"
#include "app/window/origin_zoom.h"
#include "app/window/web_view_events.h"
#include "app/window/window_settings.h"
#include "util/atomic_file.h"
#include "util/diagnostic.h"

namespace tovi::app {

namespace {

constexpr std::string_view kNoWindowDescription = "tovi.json must define at least one window configuration";

Result<std::filesystem::path> ensure_profile_folder(shell::App& app, const shell::ShellConfig& shell_config) {
  const auto data_home = app.data_home();
  if (!data_home.ok()) return unexpected("Failed to resolve config dir: " + data_home.error());
  const std::filesystem::path folder = *data_home / shell_config.product_name.value_or(std::string(kDefaultProfileName));
  // Also fails when a file holds the folder's place, which the engine could not use as a profile.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return unexpected("Can't create dir " + folder.string() + ": " + error.message());
  return folder;
}

// The main window reopens where the user left it; any trouble with the file falls back to the
// configured address.
std::optional<std::string> last_visited_address(shell::App& app) {
  const auto folder = app.app_data_dir();
  if (!folder.ok()) {
    util::print_diagnostic("Could not locate the last URL: " + folder.error());
    return std::nullopt;
  }
  // What a run killed while writing the file left beside it.
  util::remove_stale_temp_files(*folder / kLastUrlFileName);
  const auto text = read_last_url_file(*folder / kLastUrlFileName);
  if (!text.ok()) {
    util::print_diagnostic("Could not read the last URL: " + text.error());
    return std::nullopt;
  }
  if (!text->has_value()) return std::nullopt;
  return restorable_last_url(**text);
}

}  // namespace

Result<shell::WindowHandle> open_configured_window(shell::App& app, const ToviConfig& tovi_config,
                                                   const shell::ShellConfig& shell_config, const std::string& label) {
  if (tovi_config.windows.empty()) return unexpected(std::string(kNoWindowDescription));
  const WindowConfig& window = tovi_config.windows.front();
  if (window.url_type != "web" && window.url_type != "local") {
    return unexpected("url_type must be 'web' or 'local', got '" + window.url_type + "'");
  }
  return build_webview_window(app, tovi_config, shell_config,
                              WindowBuildOptions{shell::AppPath{window.url}, std::nullopt, label, false});
}

Result<shell::WindowHandle> build_webview_window(shell::App& app, const ToviConfig& tovi_config,
                                                 const shell::ShellConfig& shell_config, WindowBuildOptions options) {
  auto profile_folder = ensure_profile_folder(app, shell_config);
  if (!profile_folder.ok()) return unexpected(std::move(profile_folder).error());
  if (tovi_config.windows.empty()) return unexpected(std::string(kNoWindowDescription));
  const WindowConfig& window = tovi_config.windows.front();

  if (restores_last_url(options.label, window)) {
    if (auto address = last_visited_address(app)) options.url = shell::ExternalUrl{std::move(*address)};
  }

  shell::WindowOptions window_options;
  window_options.label = options.label;
  window_options.url = std::move(options.url);
  window_options.title = window_title(window, shell_config.product_name);
  window_options.visible = options.visible;
  window_options.user_agent = tovi_config.user_agent.current();
  window_options.resizable = window.resizable;
  window_options.maximized = window.maximize;
  window_options.inner_size = inner_size(window, app.primary_monitor_scale().value_or(1.0));
  window_options.always_on_top = window.always_on_top;
  window_options.incognito = window.incognito;
  window_options.fullscreen = window.fullscreen;
  window_options.min_inner_size = minimum_inner_size(window);
  window_options.drag_drop = window.enable_drag_drop;

  window_options.on_new_window = [context = NewWindowContext{shell_config, &app, tovi_config, window.new_window}](
                           const std::string& url, const shell::PopupFeatures& features) {
    return handle_new_window_request(context, url, features);
  };
  window_options.init_scripts = init_scripts(window);

  const ProxySettings proxy = proxy_settings(tovi_config.proxy_url);
  window_options.browser_arguments = browser_arguments(window, proxy.argument);
  window_options.ignore_certificate_errors = window.ignore_certificate_errors;
  window_options.proxy_url = proxy.proxy_url;
  window_options.profile_dir = std::move(profile_folder).value();
  if (window.dark_mode) window_options.theme = shell::Theme::Dark;
  window_options.decorations = !window.hide_window_decorations;

  if (options.features) {
    if (options.features->size) window_options.inner_size = options.features->size;
    window_options.popup = std::move(options.features);
    window_options.focused = true;
  }

  window_options.on_download = [context = DownloadHandlerContext{&app}](shell::Window& target, shell::DownloadEvent& event) {
    return handle_download_event(context, target, event);
  };
  // Link policy lives in the page scripts; the engine refuses nothing by itself.
  window_options.on_navigation = [](const std::string&) { return true; };
  // The engine keeps one zoom level for the web view, whatever document it shows.
  window_options.on_document = [zoom = OriginZoom(window.zoom)](shell::Window& target, const std::string& url) mutable {
    const auto percent = zoom.on_document(url);
    if (!percent) return;
    if (const auto zoomed = set_zoom(target, *percent); !zoomed.ok()) util::print_diagnostic(zoomed.error());
  };

  auto built = app.build_window(std::move(window_options));
  if (!built.ok()) return built;

  const bool autosave = window.password_autosave && !window.incognito;
  const auto queued = (*built)->webview().run_on_main([autosave](shell::WebView& webview) {
    const auto applied = webview.set_password_autosave(autosave);
    if (!applied.ok()) util::print_diagnostic("Failed to configure WebView2 password autosave: " + applied.error());
  });
  if (!queued.ok()) util::print_diagnostic("Failed to access WebView2 for password autosave: " + queued.error());
  return built;
}

}  // namespace tovi::app
