// The window's operations (the shell's Window), each run by while_open on the main thread.
#include "shell/gtk/badge.h"
#include "shell/gtk/desktop_theme.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/icon_pixbuf.h"

namespace tovi::shell::gtk {

// Carries out the shell's Window operations; each runs through while_open, so it runs on the main
// thread while the window is open and gives the closed error otherwise. The placement_ record
// keeps what GTK loses on a hidden window. Sizes and positions asked for while the window is
// unmapped are noted there, and position() reads them back. show and set_focus call
// return_to_place first, so a hidden window maps where it was, maximized or fullscreen as it was.
// is_maximized and is_fullscreen answer from the placement, not from GTK.
void GtkWebWindow::return_to_place() {
  // A visible window is left where it is; only a hidden one, whose place GTK forgot, is moved back
  // or re-maximized.
  if (gtk_widget_get_visible(GTK_WIDGET(window_.get()))) return;
  if (const auto& position = placement_.position()) {
    gtk_window_move(window_.get(), whole_pixels(position->x), whole_pixels(position->y));
  }
  // The window manager dropped these when the window was hidden; asked for now, the window maps
  // with them.
  if (placement_.maximized()) gtk_window_maximize(window_.get());
  if (placement_.fullscreen()) gtk_window_fullscreen(window_.get());
}

Result<WindowPlacement> GtkWebWindow::placement() {
  return while_open([this] {
    // The window's current size and place are taken in first, so a move not yet reported by a
    // configure event is part of the answer.
    see_geometry();
    return placement_;
  });
}

Status<> GtkWebWindow::show() {
  return while_open([this] {
    return_to_place();
    gtk_widget_show(GTK_WIDGET(window_.get()));
  });
}

Status<> GtkWebWindow::hide() {
  return while_open([this] { gtk_widget_hide(GTK_WIDGET(window_.get())); });
}

Status<> GtkWebWindow::minimize() {
  return while_open([this] {
    gtk_window_iconify(window_.get());
    // is_minimized answers from this flag, not from the window's state, so it must follow every
    // iconify and deiconify here.
    minimized_ = true;
  });
}

Status<> GtkWebWindow::unminimize() {
  return while_open([this] {
    gtk_window_deiconify(window_.get());
    minimized_ = false;
  });
}

Status<> GtkWebWindow::maximize() {
  return while_open([this] {
    // Noted in the placement, which is_maximized and the saved placement answer from, besides
    // asking GTK.
    placement_.asked_maximized(true);
    gtk_window_maximize(window_.get());
  });
}

Status<> GtkWebWindow::unmaximize() {
  return while_open([this] {
    placement_.asked_maximized(false);
    gtk_window_unmaximize(window_.get());
  });
}

Status<> GtkWebWindow::set_focus() {
  return while_open([this] {
    return_to_place();  // presenting shows a hidden window
    gtk_window_present(window_.get());
    gtk_widget_grab_focus(GTK_WIDGET(view_));
  });
}

Status<> GtkWebWindow::close() {
  return while_open([this] { gtk_window_close(window_.get()); });  // asks first, like the title bar's button
}

Result<bool> GtkWebWindow::is_visible() const {
  return while_open([this] { return gtk_widget_get_visible(GTK_WIDGET(window_.get())) != FALSE; });
}

Result<bool> GtkWebWindow::is_minimized() const {
  return while_open([this] { return minimized_; });
}

Result<bool> GtkWebWindow::is_maximized() const {
  return while_open([this] { return placement_.maximized(); });
}

Result<bool> GtkWebWindow::is_fullscreen() const {
  return while_open([this] { return placement_.fullscreen(); });
}

Result<bool> GtkWebWindow::is_decorated() const {
  return while_open([this] { return gtk_window_get_decorated(window_.get()) != FALSE; });
}

Result<Theme> GtkWebWindow::theme() const {
  // A window with no theme of its own answers the desktop's theme.
  return while_open([this] { return theme_ ? *theme_ : desktop_theme(); });
}

Status<> GtkWebWindow::set_title(const std::string& title) {
  return while_open([&] { gtk_window_set_title(window_.get(), title.c_str()); });
}

Status<> GtkWebWindow::set_fullscreen(bool fullscreen) {
  return while_open([&] {
    if (fullscreen) {
      gtk_window_fullscreen(window_.get());
    } else {
      gtk_window_unfullscreen(window_.get());
    }
    // Without a window manager no state event comes back; answer what was asked for.
    placement_.asked_fullscreen(fullscreen);
  });
}

Status<> GtkWebWindow::set_resizable(bool resizable) {
  return while_open([&] { gtk_window_set_resizable(window_.get(), resizable); });
}

Status<> GtkWebWindow::set_decorations(bool decorated) {
  return while_open([&] { gtk_window_set_decorated(window_.get(), decorated); });
}

Status<> GtkWebWindow::set_icon(const Image& icon) {
  // Checked before the crossing to the main thread, so an invalid image fails at once, even on a
  // closed window.
  if (!icon.valid()) return unexpected(std::string("the icon is not an RGBA image of its size"));
  return while_open([&]() -> Status<> {
    auto pixbuf = icon_pixbuf(icon);
    if (!pixbuf.ok()) return unexpected(pixbuf.error());
    gtk_window_set_icon(window_.get(), pixbuf->get());
    return Ok{};
  });
}

Status<> GtkWebWindow::set_theme(std::optional<Theme> theme) {
  return while_open([&] {
    theme_ = theme;
    apply_prefer_dark(theme);
  });
}

Status<> GtkWebWindow::set_badge_count(std::optional<std::int64_t> count) {
  // The badge belongs to the launcher entry named by the main binary's name, not to this window:
  // every window sets the same one.
  return while_open([&] { return set_launcher_badge(app_.context().settings.main_binary_name, count); });
}

Status<> GtkWebWindow::start_dragging() {
  return while_open([this]() -> Status<> {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_.get()));
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    // Each step above may give null; without a pointer there is nothing to drag with.
    if (!pointer) return unexpected(std::string("no pointer to drag the window with"));
    GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window_.get()));
    if (!shown) return unexpected(std::string("the window is not on screen"));
    GdkModifierType buttons{};
    gdk_device_get_state(pointer, shown, nullptr, &buttons);
    // The press may be over by the time the page's request arrives; a move begun then would wait
    // for the next release (GTK's own move, without a window manager) and take the next click.
    if (!(buttons & GDK_BUTTON1_MASK)) return Ok{};
    // With a null screen, gdk_device_get_position gives root coordinates, which
    // gtk_window_begin_move_drag expects.
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window_.get(), 1, x, y, GDK_CURRENT_TIME);
    return Ok{};
  });
}

Result<LogicalSize> GtkWebWindow::inner_size() const {
  return while_open([this] {
    int width = 0;
    int height = 0;
    // GTK's whole pixels become the logical size unchanged: 800 by 600 reads as 800.0 by 600.0.
    gtk_window_get_size(window_.get(), &width, &height);
    return LogicalSize{static_cast<double>(width), static_cast<double>(height)};
  });
}

Status<> GtkWebWindow::set_inner_size(LogicalSize size) {
  return while_open([&] {
    // An unmapped window's asked size is also noted in the placement, so the saved placement
    // carries it before any configure event reports it.
    if (!gtk_widget_get_mapped(GTK_WIDGET(window_.get()))) placement_.asked_size(size);
    gtk_window_resize(window_.get(), whole_pixels(size.width), whole_pixels(size.height));
  });
}

Result<LogicalPosition> GtkWebWindow::position() const {
  return while_open([this] {
    // A hidden window reads 0,0 from GTK, so the placement's remembered position is answered
    // instead when there is one.
    if (!gtk_widget_get_mapped(GTK_WIDGET(window_.get())) && placement_.position()) return *placement_.position();
    int x = 0;
    int y = 0;
    gtk_window_get_position(window_.get(), &x, &y);
    return LogicalPosition{static_cast<double>(x), static_cast<double>(y)};
  });
}

Status<> GtkWebWindow::set_position(LogicalPosition position) {
  return while_open([&] {
    if (!gtk_widget_get_mapped(GTK_WIDGET(window_.get()))) placement_.asked_position(position);
    // whole_pixels rounds to the nearest pixel, halves away from zero: 10.5 moves to 11 and 10.4
    // to 10.
    gtk_window_move(window_.get(), whole_pixels(position.x), whole_pixels(position.y));
  });
}

}  // namespace tovi::shell::gtk
