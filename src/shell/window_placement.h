// A window's normal geometry (its size and place while neither maximized nor fullscreen) and those
// two flags: what the window returns to when shown again or un-maximized, and all that is saved for
// it. The window feeds it only what it sees while on screen, and what the program asks for. A hidden
// window reads 0,0 and the window manager drops its maximized state on hiding; neither is the user's,
// so neither is taken in. A window never on screen and never placed has no geometry to save.
#pragma once

#include <optional>

#include "shell/window.h"

namespace tovi::shell {

class WindowPlacement {
 public:
  // The window is on screen and the window manager reports its state.
  void seen_state(bool maximized, bool fullscreen) {
    maximized_ = maximized;
    fullscreen_ = fullscreen;
  }
  // The window is on screen and the window manager reports its geometry: kept while it is normal.
  void seen_geometry(LogicalSize size, LogicalPosition position) {
    if (maximized_ || fullscreen_) return;
    size_ = size;
    position_ = position;
  }
  // The program asked for these. A size or place is asked for here only while the window is off
  // screen (on screen, the window manager's answer is what counts); one asked for while maximized is
  // the one the window returns to.
  void asked_size(LogicalSize size) { size_ = size; }
  void asked_position(LogicalPosition position) { position_ = position; }
  void asked_maximized(bool maximized) { maximized_ = maximized; }
  void asked_fullscreen(bool fullscreen) { fullscreen_ = fullscreen; }

  const std::optional<LogicalSize>& size() const { return size_; }
  const std::optional<LogicalPosition>& position() const { return position_; }
  bool maximized() const { return maximized_; }
  bool fullscreen() const { return fullscreen_; }

 private:
  std::optional<LogicalSize> size_;
  std::optional<LogicalPosition> position_;
  bool maximized_ = false;
  bool fullscreen_ = false;
};

}  // namespace tovi::shell
