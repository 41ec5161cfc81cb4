// A top-level window with its web view. Operations may be called from any thread (the backend
// carries them to the main thread); each returns an error when the window is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "shell/image.h"
#include "shell/theme.h"
#include "shell/web_view.h"

namespace tovi::shell {

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};

class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;
  virtual WebView& webview() = 0;

  virtual Status<> show() = 0;
  virtual Status<> hide() = 0;
  virtual Status<> minimize() = 0;
  virtual Status<> unminimize() = 0;
  virtual Status<> maximize() = 0;
  virtual Status<> unmaximize() = 0;
  virtual Status<> set_focus() = 0;
  virtual Status<> close() = 0;

  virtual Result<bool> is_visible() const = 0;
  virtual Result<bool> is_minimized() const = 0;
  virtual Result<bool> is_maximized() const = 0;
  virtual Result<bool> is_fullscreen() const = 0;
  virtual Result<bool> is_decorated() const = 0;
  // The theme the window shows now (the desktop's when none was set).
  virtual Result<Theme> theme() const = 0;

  virtual Status<> set_title(const std::string& title) = 0;
  virtual Status<> set_fullscreen(bool fullscreen) = 0;
  virtual Status<> set_resizable(bool resizable) = 0;
  virtual Status<> set_decorations(bool decorated) = 0;
  virtual Status<> set_icon(const Image& icon) = 0;
  // nullopt: the window follows the desktop's theme.
  virtual Status<> set_theme(std::optional<Theme> theme) = 0;
  // The launcher badge of the application; nullopt removes it.
  virtual Status<> set_badge_count(std::optional<std::int64_t> count) = 0;
  // Starts moving the window with the pointer (the page's drag strip).
  virtual Status<> start_dragging() = 0;

  virtual Result<LogicalSize> inner_size() const = 0;
  virtual Status<> set_inner_size(LogicalSize size) = 0;
  virtual Result<LogicalPosition> position() const = 0;
  virtual Status<> set_position(LogicalPosition position) = 0;
};

using WindowHandle = std::shared_ptr<Window>;

}  // namespace tovi::shell
