// What the tests see and do on the X display (Xvfb, with or without a window manager): the top-level
// windows of a process, whether they are on screen, their pixels and places, a close request and
// the moves and maximizing a window manager does for the user, and real pointer clicks and key
// presses (XTEST), which pages and global shortcuts see as a user's input.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <ostream>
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

inline std::ostream& operator<<(std::ostream& out, const Geometry& g) {
  return out << g.width << "x" << g.height << " at " << g.x << "," << g.y;
}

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
  // Where the window is placed as the toolkit and the window manager count it: the position of its
  // frame (the window itself without a window manager), and the size of the window inside it.
  std::optional<Geometry> placement(XWindowId window);
  // Asks the window manager to place and size the window as `placement` counts it.
  void move_resize(XWindowId window, const Geometry& placement);
  // Asks the window manager to maximize the window, or to give it its normal size again.
  void set_maximized(XWindowId window, bool maximized);
  bool maximized(XWindowId window);
  // The window's _NET_WM_USER_TIME (on its user-time window when it names one and that has it).
  std::optional<unsigned long> user_time(XWindowId window);
  // Whether a window manager runs on the display (it announces itself on the root window).
  bool window_manager_running();
  // Presses the keys in order and releases them in reverse, as a hand does a shortcut (X keysym names).
  void press_keys(const std::vector<std::string>& keysyms);
  // WM_CLASS: the instance name and the class name.
  std::optional<std::pair<std::string, std::string>> wm_class(XWindowId window);
  // The colour at (x, y) inside the window as 0xRRGGBB.
  std::uint32_t pixel(XWindowId window, int x, int y);

 private:
  void move_pointer(XWindowId window, int x, int y);
  void send_to_root(XWindowId window, const char* message, const std::vector<long>& data);

  _XDisplay* display_;
};

}  // namespace tovi::e2e
