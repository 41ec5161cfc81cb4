"""The first visible frame: the moment a window on the X display shows the page, as a user sees it.

Under Xvfb there is no compositor and no window manager, so the root window's pixels are the
screen. A thread polls every few milliseconds: for each viewable top-level window of at least
MIN_SIDE pixels on both sides, it reads one row of screen pixels across the window, a little
below its top, and reports the first poll in which the page's header colour fills nearly the
whole row. That needs the page laid out at the window's full width, styled and painted, and the
window mapped; a frame of the page laid out at another width, or the window's bare background,
does not count. The row is PROBE_Y pixels below the window's top edge, inside the page's header
band both for the GTK windows (the page starts at the top) and for chromium's own title bar of
about 40 pixels above the page.

Each poll costs well under a millisecond of X server time, the same for every program measured."""

import ctypes
import ctypes.util
import threading
import time

MIN_SIDE = 300
PROBE_Y = 100
POLL_SECONDS = 0.003
FILLED_SHARE = 0.95
TOLERANCE = 3  # per colour channel

_IS_VIEWABLE = 2
_Z_PIXMAP = 2
_ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)


class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class _Image(ctypes.Structure):
    # The leading fields of XImage; the rest is never read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


def _load_xlib():
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_WindowAttributes)]
    x.XGetImage.restype = ctypes.POINTER(_Image)
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x.XDestroyImage.argtypes = [ctypes.POINTER(_Image)]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
    return x


# A window may vanish between listing it and reading it; such errors are expected, not fatal.
_ignore_errors = _ERROR_HANDLER(lambda display, event: 0)


class Screen:
    """One connection to the display, for one thread."""

    def __init__(self):
        self._x = _load_xlib()
        self._x.XSetErrorHandler(_ignore_errors)
        self._display = self._x.XOpenDisplay(None)
        if not self._display:
            raise RuntimeError("cannot open the X display (is DISPLAY set?)")
        self._root = self._x.XDefaultRootWindow(self._display)
        screen = _WindowAttributes()
        self._x.XGetWindowAttributes(self._display, self._root, ctypes.byref(screen))
        self.width, self.height = screen.width, screen.height

    def close(self):
        self._x.XCloseDisplay(self._display)

    def viewable_windows(self):
        """(x, y, width, height) of the viewable top-level windows of at least MIN_SIDE pixels."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self._x.XQueryTree(self._display, self._root, ctypes.byref(root), ctypes.byref(parent),
                                  ctypes.byref(children), ctypes.byref(count)):
            return []
        found = []
        try:
            for i in range(count.value):
                attributes = _WindowAttributes()
                if not self._x.XGetWindowAttributes(self._display, children[i], ctypes.byref(attributes)):
                    continue
                if (attributes.map_state == _IS_VIEWABLE and attributes.width >= MIN_SIDE
                        and attributes.height >= MIN_SIDE):
                    found.append((attributes.x, attributes.y, attributes.width, attributes.height))
        finally:
            if children:
                self._x.XFree(children)
        return found

    def row(self, x, y, width):
        """The screen's pixels from (x, y) over `width` pixels as (r, g, b) tuples, clipped to the screen."""
        left, right = max(x, 0), min(x + width, self.width)
        if right <= left or not 0 <= y < self.height:
            return []
        image = self._x.XGetImage(self._display, self._root, left, y, right - left, 1, _ALL_PLANES, _Z_PIXMAP)
        if not image:
            return []
        try:
            contents = image.contents
            if contents.bits_per_pixel != 32:
                raise RuntimeError(f"expected a 32-bit screen, found {contents.bits_per_pixel} bits per pixel")
            raw = ctypes.string_at(contents.data, (right - left) * 4)
        finally:
            self._x.XDestroyImage(image)
        # Xvfb's 24-bit screens store pixels as little-endian 0x00RRGGBB: bytes B, G, R, unused.
        return [(raw[i + 2], raw[i + 1], raw[i]) for i in range(0, len(raw), 4)]


def shows_colour(pixels, colour):
    """Whether `colour` fills nearly all of the row (its middle 94%, clear of window borders)."""
    if not pixels:
        return False
    middle = pixels[len(pixels) * 3 // 100: len(pixels) * 97 // 100]
    close = sum(1 for p in middle if all(abs(a - b) <= TOLERANCE for a, b in zip(p, colour)))
    return close >= FILLED_SHARE * len(middle)


class FrameWatch:
    """Polls the screen from start() until the colour shows (see the module's text)."""

    def __init__(self, colour):
        self._colour = colour
        self._stop = threading.Event()
        self._seen = threading.Event()
        self._at = None
        self._error = None
        self._thread = None

    def start(self):
        self._thread = threading.Thread(target=self._poll, daemon=True)
        self._thread.start()

    def _poll(self):
        try:
            screen = Screen()
        except (OSError, RuntimeError) as error:
            self._error = str(error)
            self._seen.set()
            return
        try:
            while not self._stop.is_set():
                now = time.monotonic()
                for x, y, width, _ in screen.viewable_windows():
                    if shows_colour(screen.row(x, y + PROBE_Y, width), self._colour):
                        self._at = now
                        self._seen.set()
                        return
                time.sleep(POLL_SECONDS)
        except RuntimeError as error:
            self._error = str(error)
            self._seen.set()
        finally:
            screen.close()

    def wait(self, timeout):
        """The monotonic time of the first poll that saw the page, or None; raises what broke the watch."""
        self._seen.wait(timeout)
        self.stop()
        if self._error:
            raise RuntimeError(self._error)
        return self._at

    def stop(self):
        self._stop.set()
        if self._thread:
            self._thread.join(timeout=5)
