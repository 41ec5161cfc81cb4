#include "x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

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
  std::vector<TopLevel> found;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count; ++i) {
    const Window window = children[i];
    auto owner = cardinal_property(display_, window, "_NET_WM_PID");
    if (!owner || static_cast<pid_t>(*owner) != pid) continue;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes)) continue;
    found.push_back({window, title_of(display_, window), attributes.map_state == IsViewable});
  }
  if (children != nullptr) XFree(children);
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
