/*
 * Reads GTK's process-wide dark preference and theme name, and overrides or restores that
 * preference.
 */
#include "shell/gtk/desktop_theme.h"

#include <gtk/gtk.h>

#include <string>

#include "shell/gtk/glib_ownership.h"

namespace tovi::shell::gtk {

void apply_prefer_dark(std::optional<Theme> theme) {
  // The desktop's own value, kept to go back to.
  static std::optional<gboolean> desktop_value;
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  // The first call records the desktop's value before anything changes it, so that nullopt can
  // restore it later. For example, with a desktop value of FALSE, Dark sets TRUE and nullopt sets
  // FALSE again.
  if (!desktop_value) {
    gboolean current = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
    desktop_value = current;
  }
  const gboolean dark = theme ? (*theme == Theme::Dark) : *desktop_value;
  g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
}

Theme desktop_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return Theme::Light;
  gboolean dark = FALSE;
  GCharsOut name;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", name.out(), nullptr);
  std::string theme_name = name ? name.get() : "";
  for (auto& c : theme_name) c = static_cast<char>(g_ascii_tolower(c));
  // The name is lowercased first, so "Adwaita-Dark" counts as dark. The preference read here
  // includes any override made by apply_prefer_dark.
  return dark || theme_name.find("dark") != std::string::npos ? Theme::Dark : Theme::Light;
}

}  // namespace tovi::shell::gtk
