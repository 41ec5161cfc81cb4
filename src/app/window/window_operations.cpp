#include "app/window/window_operations.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/state/multi_window_state.h"
#include "app/window/last_url_file.h"
#include "app/window/main_page_load.h"
#include "app/window/web_view_window.h"
#include "app/window/window_settings.h"
#include "resources/embedded.h"
#include "url/url.h"
#include "util/diagnostic.h"

namespace tovi::app {

namespace {

constexpr std::chrono::milliseconds kFurtherWindowShowDelay{3000};

bool is_on_screen(const shell::Window& window) {
  const auto visible = window.is_visible();
  const auto minimized = window.is_minimized();
  return visible.ok() && *visible && !(minimized.ok() && *minimized);
}

// Loaded once per process, on first use; concurrent first users wait for the one load.
const std::optional<shell::Image>& taskbar_icon() {
  static const std::optional<shell::Image> icon = load_taskbar_icon();
  return icon;
}

}  // namespace

void save_last_url(shell::App& app) {
  const shell::WindowHandle window = app.get_window(kMainWindowLabel);
  if (!window) return;
  const auto folder = app.app_data_dir();
  if (!folder.ok()) {
    util::print_diagnostic("Could not save the last URL: " + folder.error());
    return;
  }
  const auto current = window->webview().url();
  if (!current.ok()) {
    util::print_diagnostic("Could not save the last URL: " + current.error());
    return;
  }
  const auto address = url::Url::parse(*current);
  if (!address || (address->scheme() != "http" && address->scheme() != "https")) return;
  const auto file = *folder / kLastUrlFileName;
  // An address that failed to load would fail again at every start: the next start opens the
  // configured address instead.
  const auto written = main_page_load_failed(app) ? remove_last_url_file(file)
                                                  : write_last_url_file(file, address->href_without_credentials());
  if (!written.ok()) util::print_diagnostic("Could not save the last URL: " + written.error());
}

std::optional<shell::Image> load_taskbar_icon() {
  const resources::PngImage embedded = resources::window_icon();
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(embedded.png.data()), embedded.png.size());
  shell::Image icon = shell::Image::png(static_cast<std::uint32_t>(embedded.width),
                                        static_cast<std::uint32_t>(embedded.height), bytes);
  if (icon.valid()) return icon;

  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    util::print_diagnostic("Failed to resolve the app executable for its taskbar icon: " + error.message());
  } else {
    util::print_diagnostic("Failed to extract the taskbar icon from " + executable.string() + ".");
  }
  return std::nullopt;
}

void reapply_window_icon(shell::App& app, shell::Window& window) {
  if (const auto icon = app.default_window_icon()) {
    const auto set = window.set_icon(*icon);
    if (!set.ok()) util::print_diagnostic("Failed to re-apply the window icon: " + set.error());
  }
  const auto& icon = taskbar_icon();
  if (!icon) return;
  const auto set = window.set_icon(*icon);
  if (!set.ok()) util::print_diagnostic("Failed to resolve the window handle for its taskbar icon: " + set.error());
}

void show_window_if_hidden(shell::App& app, shell::Window& window) {
  const auto visible = window.is_visible();
  if (!visible.ok() || *visible) return;
  (void)window.show();
  reapply_window_icon(app, window);
  (void)window.set_focus();
}

void hide_all_windows(shell::App& app) {
  for (const shell::WindowHandle& window : app.windows()) (void)window->hide();
}

void show_all_windows(shell::App& app) {
  const auto windows = app.windows();
  for (const shell::WindowHandle& window : windows) {
    (void)window->unminimize();
    (void)window->show();
    reapply_window_icon(app, *window);
  }
  if (windows.empty()) return;
  shell::WindowHandle focused = app.get_window(kMainWindowLabel);
  if (!focused) focused = windows.front();
  (void)focused->set_focus();
}

void toggle_all_windows(shell::App& app) {
  for (const shell::WindowHandle& window : app.windows()) {
    if (is_on_screen(*window)) {
      hide_all_windows(app);
      return;
    }
  }
  show_all_windows(app);
}

void spawn_new_window(shell::App& app) {
  try {
    // The application's run time owns the thread: it is waited for before the application goes.
    app.executor().spawn_thread([&app] { open_new_window(app); });
  } catch (const std::system_error&) {
    std::fputs("failed to spawn thread\n", stderr);
    std::abort();
  }
}

void open_new_window(shell::App& app) {
  const auto state = app.state<MultiWindowState>();
  if (!state) return;
  const std::string label = state->next_window_label();
  auto built = open_configured_window(app, state->tovi_config, state->shell_config, label);
  if (!built.ok()) return;
  show_window_later(app, std::move(built).value());
}

void show_window_later(shell::App& app, shell::WindowHandle window) {
  // A timer of the run time rather than a sleeping worker: the worker stays free meanwhile.
  app.executor().spawn_after(kFurtherWindowShowDelay,
                             [&app, window = std::move(window)] { show_window_if_hidden(app, *window); });
}

}  // namespace tovi::app
