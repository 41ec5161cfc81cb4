/*
 * Reads a toplevel's position and size as one moment's values. On X11, with the window shown, both
 * come from the server under one display grab, and the size is recomputed from the server's
 * geometry minus the decoration margin that GTK's own size leaves out. Otherwise GTK's stored size
 * and position are returned as they are.
 */
#include "shell/gtk/window_geometry.h"

#include <gdk/gdkx.h>

namespace tovi::shell::gtk {

WindowGeometry geometry_on_screen(GtkWindow* window) {
  GtkWidget* widget = GTK_WIDGET(window);
  GdkWindow* shown = gtk_widget_get_window(widget);
  GdkDisplay* display = gtk_widget_get_display(widget);
  const bool on_x11 = shown && GDK_IS_X11_DISPLAY(display);
  WindowGeometry geometry;
  gtk_window_get_size(window, &geometry.width, &geometry.height);
  if (on_x11) gdk_x11_display_grab(display);
  gtk_window_get_position(window, &geometry.x, &geometry.y);
  if (on_x11) {
    // GTK's size leaves out what client-side decorations draw around the window; so does this.
    const int decoration_width = gdk_window_get_width(shown) - geometry.width;
    const int decoration_height = gdk_window_get_height(shown) - geometry.height;
    int width = 0;
    int height = 0;
    gdk_window_get_geometry(shown, nullptr, nullptr, &width, &height);
    // Example: GTK size 800×600 with a GdkWindow of 852×652 gives margins of 52. A server geometry
    // of 900×700 then yields 848×648.
    geometry.width = width - decoration_width;
    geometry.height = height - decoration_height;
    gdk_x11_display_ungrab(display);
  }
  return geometry;
}

}  // namespace tovi::shell::gtk
