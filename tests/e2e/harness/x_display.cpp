#include "x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace tovi::e2e {
namespace {

// Ignores errors about windows that vanished between listing and asking.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

std::optional<unsigned long> cardinal_property(Display* display, Window window, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const Atom atom = XInternAtom(display, name, False);
  if (XGetWindowProperty(display, window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &remaining, &data) != Success || data == nullptr) {
    return std::nullopt;
  }
  std::optional<unsigned long> value;
  if (count == 1 && format == 32) value = *reinterpret_cast<unsigned long*>(data);
  XFree(data);
  return value;
}

// A property holding a list of 32-bit values (windows, atoms, cardinals).
std::vector<unsigned long> list_property(Display* display, Window window, const char* name, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type, &actual, &format,
                         &count, &remaining, &data) != Success || data == nullptr) {
    return values;
  }
  if (format == 32) {
    const auto* items = reinterpret_cast<unsigned long*>(data);
    values.assign(items, items + count);
  }
  XFree(data);
  return values;
}

std::string title_of(Display* display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  const Atom net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  std::string title;
  if (XGetWindowProperty(display, window, net_wm_name, 0, 1024, False, utf8, &type, &format, &count,
                         &remaining, &data) == Success && data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}

}  // namespace

XDisplay::XDisplay() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr) throw std::runtime_error("no X display: run the end-to-end tests under xvfb-run");
  XSetErrorHandler(ignore_x_errors);
}

XDisplay::~XDisplay() { XCloseDisplay(display_); }

std::vector<TopLevel> XDisplay::windows_of(pid_t pid) {
  // Unmanaged windows (all of them without a window manager, hidden ones with one) are children of
  // the root; a window manager lists the ones it manages, which it has moved into its frames.
  const Window root_window = DefaultRootWindow(display_);
  std::vector<unsigned long> candidates = list_property(display_, root_window, "_NET_CLIENT_LIST", XA_WINDOW);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display_, root_window, &root, &parent, &children, &count)) {
    candidates.insert(candidates.end(), children, children + count);
    if (children != nullptr) XFree(children);
  }
  std::vector<TopLevel> found;
  for (const unsigned long window : candidates) {
    if (std::any_of(found.begin(), found.end(), [&](const TopLevel& seen) { return seen.id == window; })) continue;
    auto owner = cardinal_property(display_, window, "_NET_WM_PID");
    if (!owner || static_cast<pid_t>(*owner) != pid) continue;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) continue;
    found.push_back({window, title_of(display_, window), attributes.map_state == IsViewable});
  }
  return found;
}

std::optional<TopLevel> XDisplay::find(pid_t pid, const std::string& title) {
  for (auto& window : windows_of(pid)) {
    if (window.title == title) return window;
  }
  return std::nullopt;
}

void XDisplay::request_close(XWindowId window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XFlush(display_);
}

void XDisplay::move_pointer(XWindowId window, int x, int y) {
  int root_x = 0, root_y = 0;
  Window child = 0;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &root_x, &root_y, &child);
  XTestFakeMotionEvent(display_, -1, root_x, root_y, CurrentTime);
  XFlush(display_);
  // The toolkit sees the pointer arrive before the button goes down, like a real hand.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void XDisplay::click(XWindowId window, int x, int y, Held held) {
  move_pointer(window, x, y);
  KeyCode key = 0;
  if (held != Held::Nothing) {
    key = XKeysymToKeycode(display_, held == Held::Control ? XK_Control_L : XK_Shift_L);
    XTestFakeKeyEvent(display_, key, True, CurrentTime);
  }
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  if (key != 0) XTestFakeKeyEvent(display_, key, False, CurrentTime);
  XFlush(display_);
}

void XDisplay::double_click(XWindowId window, int x, int y) {
  move_pointer(window, x, y);
  for (int i = 0; i < 2; ++i) {
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
}

std::optional<Geometry> XDisplay::geometry(XWindowId window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
  int root_x = 0, root_y = 0;
  Window child = 0;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &root_x, &root_y, &child);
  return Geometry{root_x, root_y, attributes.width, attributes.height};
}

std::optional<Geometry> XDisplay::placement(XWindowId window) {
  auto inner = geometry(window);
  if (!inner) return std::nullopt;
  // left, right, top, bottom: what the window manager's frame adds around the window.
  const auto extents = list_property(display_, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  if (extents.size() == 4) {
    inner->x -= static_cast<int>(extents[0]);
    inner->y -= static_cast<int>(extents[2]);
  }
  return inner;
}

void XDisplay::send_to_root(XWindowId window, const char* message, const std::vector<long>& data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, message, False);
  event.xclient.format = 32;
  for (std::size_t i = 0; i < data.size() && i < 5; ++i) event.xclient.data.l[i] = data[i];
  XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display_);
}

void XDisplay::move_resize(XWindowId window, const Geometry& placement) {
  // North-west gravity: the position is the frame's; x, y, width and height given; from a pager,
  // as the user's own request.
  constexpr long kNorthWest = 1;
  constexpr long kAllFields = 0xf << 8;
  constexpr long kFromUser = 2 << 12;
  send_to_root(window, "_NET_MOVERESIZE_WINDOW",
               {kNorthWest | kAllFields | kFromUser, placement.x, placement.y, placement.width, placement.height});
}

void XDisplay::set_maximized(XWindowId window, bool maximized) {
  const long vertical = static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  const long horizontal = static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  send_to_root(window, "_NET_WM_STATE", {maximized ? 1 : 0, vertical, horizontal, 2});
}

bool XDisplay::maximized(XWindowId window) {
  const auto states = list_property(display_, window, "_NET_WM_STATE", XA_ATOM);
  auto has = [&](const char* name) {
    return std::find(states.begin(), states.end(), XInternAtom(display_, name, False)) != states.end();
  };
  return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
}

std::optional<unsigned long> XDisplay::user_time(XWindowId window) {
  const auto holder = list_property(display_, window, "_NET_WM_USER_TIME_WINDOW", XA_WINDOW);
  if (!holder.empty()) {
    if (auto time = cardinal_property(display_, holder[0], "_NET_WM_USER_TIME")) return time;
  }
  return cardinal_property(display_, window, "_NET_WM_USER_TIME");
}

bool XDisplay::window_manager_running() {
  // The check window names itself; a stale property of a window manager that ended names nothing.
  const auto check = list_property(display_, DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (check.size() != 1) return false;
  const auto own = list_property(display_, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  return own.size() == 1 && own[0] == check[0];
}

void XDisplay::press_keys(const std::vector<std::string>& keysyms) {
  std::vector<KeyCode> keys;
  for (const auto& name : keysyms) keys.push_back(XKeysymToKeycode(display_, XStringToKeysym(name.c_str())));
  for (const KeyCode key : keys) XTestFakeKeyEvent(display_, key, True, CurrentTime);
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) XTestFakeKeyEvent(display_, *key, False, CurrentTime);
  XFlush(display_);
}

std::optional<std::pair<std::string, std::string>> XDisplay::wm_class(XWindowId window) {
  XClassHint hint{};
  if (!XGetClassHint(display_, window, &hint)) return std::nullopt;
  std::pair<std::string, std::string> names{hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : ""};
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return names;
}

std::uint32_t XDisplay::pixel(XWindowId window, int x, int y) {
  XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return 0xffffffffu;
  const unsigned long value = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return static_cast<std::uint32_t>(value & 0xffffffu);
}

}  // namespace tovi::e2e
