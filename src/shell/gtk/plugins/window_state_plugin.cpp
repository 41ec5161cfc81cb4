#include "shell/gtk/plugins/window_state_plugin.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "shell/app.h"
#include "shell/gtk/gtk_window.h"
#include "shell/desktop/window_state_file.h"
#include "util/atomic_file.h"
#include "util/diagnostic.h"

namespace tovi::shell::gtk {
namespace {

namespace flag = window_state_flag;

// Whether a rectangle at this position shows at least partly on some monitor, so that a window
// is never restored out of sight after a monitor went away.
bool on_some_monitor(double x, double y, double width, double height) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return true;
  const int count = gdk_display_get_n_monitors(display);
  if (count == 0) return true;
  for (int i = 0; i < count; ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    if (x < area.x + area.width && x + width > area.x && y < area.y + area.height && y + height > area.y) return true;
  }
  return false;
}

// Smaller than this a window is hard to find and to use, whatever a file says it was.
constexpr LogicalSize kSmallestRestoredSize{200, 150};

// The work area (the monitor less panels and docks) of the first monitor the rectangle shows on,
// else of the primary monitor.
std::optional<GdkRectangle> work_area_for(std::optional<LogicalPosition> position, LogicalSize size) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || gdk_display_get_n_monitors(display) == 0) return std::nullopt;
  GdkMonitor* chosen = nullptr;
  if (position) {
    for (int i = 0; i < gdk_display_get_n_monitors(display) && !chosen; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      GdkRectangle area;
      gdk_monitor_get_geometry(monitor, &area);
      if (position->x < area.x + area.width && position->x + size.width > area.x &&
          position->y < area.y + area.height && position->y + size.height > area.y) {
        chosen = monitor;
      }
    }
  }
  if (!chosen) chosen = gdk_display_get_primary_monitor(display);
  if (!chosen) chosen = gdk_display_get_monitor(display, 0);
  GdkRectangle work;
  gdk_monitor_get_workarea(chosen, &work);
  return work;
}

// A saved size made to fit: at least the window's minimum, at most the work area of its monitor
// (unless the minimum itself is larger).
LogicalSize fitting_size(Window& window, LogicalSize saved, std::optional<LogicalPosition> position) {
  LogicalSize minimum = kSmallestRestoredSize;
  if (const auto* native = dynamic_cast<const GtkWebWindow*>(&window); native && native->min_inner_size()) {
    minimum.width = std::max(minimum.width, native->min_inner_size()->width);
    minimum.height = std::max(minimum.height, native->min_inner_size()->height);
  }
  LogicalSize fitted{std::max(saved.width, minimum.width), std::max(saved.height, minimum.height)};
  if (const auto work = work_area_for(position, fitted)) {
    fitted.width = std::max(minimum.width, std::min<double>(fitted.width, work->width));
    fitted.height = std::max(minimum.height, std::min<double>(fitted.height, work->height));
  }
  return fitted;
}

class GtkWindowStatePlugin : public WindowStatePlugin {
 public:
  explicit GtkWindowStatePlugin(std::uint32_t flags) : flags_(flags) {}

  Status<> on_build(App& app) override {
    auto folder = app.app_data_dir();
    if (!folder.ok()) {
      util::print_diagnostic("Window state is not kept: " + folder.error());
      return Ok{};
    }
    std::lock_guard lock(mutex_);
    file_ = *folder / desktop::kWindowStateFileName;
    util::remove_stale_temp_files(*file_);
    std::vector<desktop::IgnoredPart> ignored;
    auto states = desktop::read_window_state_file(*file_, &ignored);
    if (!states.ok()) {
      util::print_diagnostic("Ignoring the window state file: " + states.error());
      return Ok{};
    }
    // The other windows' records are used, and kept by the next save.
    for (const auto& part : ignored) {
      util::print_diagnostic("Ignoring " + part.name + " in the window state file " + file_->string() + ": " +
                             part.reason);
    }
    states_ = std::move(*states);
    return Ok{};
  }

  void on_window_created(App&, const WindowHandle& window) override {
    std::optional<desktop::WindowStateRecord> saved;
    {
      std::lock_guard lock(mutex_);
      if (auto found = states_.find(window->label()); found != states_.end()) saved = found->second;
    }
    if (saved) restore(*window, *saved);
  }

  void on_window_event(App&, const WindowHandle& window, const WindowEvent& event) override {
    if (event.kind() != WindowEventKind::CloseRequested || event.close_prevented()) return;
    auto record = record_of(*window, flags_);
    if (auto saved = merge_and_write({{window->label(), record}}); !saved.ok()) report(saved.error());
  }

  void on_run_event(App& app, const RunEvent& event) override {
    if (event.kind != RunEventKind::Exit) return;
    if (auto saved = save_window_state(app, flags_); !saved.ok()) report(saved.error());
  }

  Status<> save_window_state(App& app, std::uint32_t flags) override {
    // Ask the windows first and lock afterwards: a window answers on the main thread, which may be
    // waiting for this lock in on_window_event.
    std::vector<std::pair<std::string, desktop::WindowStateRecord>> records;
    for (const auto& window : app.windows()) {
      if (window) records.emplace_back(window->label(), record_of(*window, flags));
    }
    return merge_and_write(records);
  }

 private:
  void restore(Window& window, const desktop::WindowStateRecord& saved) {
    if ((flags_ & flag::kDecorations) && saved.decorated) (void)window.set_decorations(*saved.decorated);
    if ((flags_ & flag::kSize) && saved.width && saved.height) {
      std::optional<LogicalPosition> position;
      if ((flags_ & flag::kPosition) && saved.x && saved.y) position = LogicalPosition{*saved.x, *saved.y};
      (void)window.set_inner_size(fitting_size(window, LogicalSize{*saved.width, *saved.height}, position));
    }
    if ((flags_ & flag::kPosition) && saved.x && saved.y) {
      auto size = window.inner_size();
      const LogicalSize extent = size.ok() ? *size : LogicalSize{1, 1};
      if (on_some_monitor(*saved.x, *saved.y, extent.width, extent.height)) {
        (void)window.set_position(LogicalPosition{*saved.x, *saved.y});
      }
    }
    if ((flags_ & flag::kMaximized) && saved.maximized.value_or(false)) (void)window.maximize();
    if ((flags_ & flag::kFullscreen) && saved.fullscreen.value_or(false)) (void)window.set_fullscreen(true);
    if ((flags_ & flag::kVisible) && saved.visible) {
      (void)(*saved.visible ? window.show() : window.hide());
    }
  }

  // Reads the window's placement only: what it had on screen, never what a hidden or maximized
  // window reads now.
  static desktop::WindowStateRecord record_of(Window& window, std::uint32_t flags) {
    desktop::WindowStateRecord record;
    auto* native = dynamic_cast<GtkWebWindow*>(&window);
    if (!native) return record;
    auto placement = native->placement();
    if (!placement.ok()) return record;
    if ((flags & flag::kSize) && placement->size() && placement->size()->width >= 1 &&
        placement->size()->height >= 1) {
      record.width = placement->size()->width;
      record.height = placement->size()->height;
    }
    if ((flags & flag::kPosition) && placement->position()) {
      record.x = placement->position()->x;
      record.y = placement->position()->y;
    }
    if (flags & flag::kMaximized) record.maximized = placement->maximized();
    if (flags & flag::kFullscreen) record.fullscreen = placement->fullscreen();
    if (flags & flag::kVisible) {
      if (auto visible = window.is_visible(); visible.ok()) record.visible = *visible;
    }
    if (flags & flag::kDecorations) {
      if (auto decorated = window.is_decorated(); decorated.ok()) record.decorated = *decorated;
    }
    return record;
  }

  // Takes over the properties each record has, keeps what the saved state has beyond them, and
  // writes the file.
  Status<> merge_and_write(const std::vector<std::pair<std::string, desktop::WindowStateRecord>>& records) {
    std::lock_guard lock(mutex_);
    if (!file_) return unexpected(std::string("no application data folder"));
    for (const auto& [label, record] : records) {
      desktop::WindowStateRecord& kept = states_[label];
      if (record.width) kept.width = record.width;
      if (record.height) kept.height = record.height;
      if (record.x) kept.x = record.x;
      if (record.y) kept.y = record.y;
      if (record.maximized) kept.maximized = record.maximized;
      if (record.visible) kept.visible = record.visible;
      if (record.decorated) kept.decorated = record.decorated;
      if (record.fullscreen) kept.fullscreen = record.fullscreen;
    }
    return desktop::write_window_state_file(*file_, states_);
  }

  static void report(const std::string& error) {
    util::print_diagnostic("Failed to save the window state: " + error);
  }

  const std::uint32_t flags_;
  std::mutex mutex_;  // guards file_ and states_
  std::optional<std::filesystem::path> file_;
  desktop::WindowStates states_;
};

}  // namespace

std::shared_ptr<WindowStatePlugin> make_window_state_plugin(std::uint32_t flags) {
  return std::make_shared<GtkWindowStatePlugin>(flags);
}

}  // namespace tovi::shell::gtk
