/* The reference point of the start-up benchmark: the least a GTK 3 + WebKitGTK 4.1 program
 * does to show one page in a window of the same size as the application's.
 *   tovi_bare_webkit [--hardware-acceleration=never] URL
 * The option turns compositing off, as the application does on a machine without a GPU, so that
 * both are compared rendering the same way. */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static void on_destroy(GtkWidget* widget, gpointer data) {
  (void)widget;
  (void)data;
  gtk_main_quit();
}

int main(int argc, char** argv) {
  const char* never = "--hardware-acceleration=never";
  const gboolean compositing_off = argc == 3 && strcmp(argv[1], never) == 0;
  if (argc != 2 && !compositing_off) {
    g_printerr("usage: %s [%s] URL\n", argv[0], never);
    return 2;
  }
  const char* url = argv[argc - 1];
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 720);
  GtkWidget* view = webkit_web_view_new();
  if (compositing_off) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
