// What the tests see and do on the X display (Xvfb, no window manager): the top-level windows of a
// process, whether they are on screen, their pixels, a close request like a window manager's, and
// real pointer clicks (XTEST), which pages see as trusted user input.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace tovi::e2e {

using XWindowId = unsigned long;

struct TopLevel {
  XWindowId id = 0;
  std::string title;
  bool viewable = false;
};

// A window's place on the screen (root coordinates) and size.
struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Geometry&) const = default;
};

// Keys held during a click.
enum class Held { Nothing, Control, Shift };

class XDisplay {
 public:
  XDisplay();  // the display of $DISPLAY; throws without one
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // Top-level windows whose _NET_WM_PID is `pid`.
  std::vector<TopLevel> windows_of(pid_t pid);
  // The window of `pid` with this title, if it exists.
  std::optional<TopLevel> find(pid_t pid, const std::string& title);
  // Like the window manager's close button: WM_DELETE_WINDOW.
  void request_close(XWindowId window);
  // Moves the pointer to (x, y) inside the window and clicks the left button, with `held` pressed.
  void click(XWindowId window, int x, int y, Held held = Held::Nothing);
  // Two left clicks at (x, y), as quick as a hand's double click.
  void double_click(XWindowId window, int x, int y);
  std::optional<Geometry> geometry(XWindowId window);
  // WM_CLASS: the instance name and the class name.
  std::optional<std::pair<std::string, std::string>> wm_class(XWindowId window);
  // The colour at (x, y) inside the window as 0xRRGGBB.
  std::uint32_t pixel(XWindowId window, int x, int y);

 private:
  void move_pointer(XWindowId window, int x, int y);

  _XDisplay* display_;
};

}  // namespace tovi::e2e
