// Where a window on screen is, read in one piece. Apart from the rest of the backend: the X11
// headers it needs define macros (Status, None) that clash with the program's own names.
#pragma once

#include <gtk/gtk.h>

namespace tovi::shell::gtk {

// A toplevel's position as gtk_window_get_position gives it (its frame's) and its size as
// gtk_window_get_size does.
struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The geometry of a window on screen (mapped) now. GTK reads the place from the X server but gives
// the size the last configure event it handled reported, which a window manager's move and resize
// may have overtaken: on X11 both come from the server, under one grab, so they are one moment's.
WindowGeometry geometry_on_screen(GtkWindow* window);

}  // namespace tovi::shell::gtk
