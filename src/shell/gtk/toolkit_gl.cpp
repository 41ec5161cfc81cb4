/*
 * Sets GDK_GL to disable when toolkit_gl_unwanted says so. It then installs a warning handler that
 * drops only the engine's GL warning and passes every other message on to GLib's default handler.
 */
#include "shell/gtk/toolkit_gl.h"

#include <glib.h>

#include <cstdlib>
#include <string_view>

namespace tovi::shell::gtk {
namespace {

constexpr std::string_view kEngineGlWarning = "Disabled hardware acceleration because GTK failed to initialize GL";

void drop_engine_gl_warning(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  // The warning is matched as a prefix, so extra text after it does not let it through.
  if (message && std::string_view(message).substr(0, kEngineGlWarning.size()) == kEngineGlWarning) return;
  g_log_default_handler(domain, level, message, nullptr);
}

}  // namespace

bool toolkit_gl_unwanted(const desktop::RenderingChoice& choice, const std::optional<std::string>& user_gdk_gl) {
  return !choice.compositing && !user_gdk_gl;
}

void keep_toolkit_gl_off_without_compositing() {
  const char* user = std::getenv("GDK_GL");
  if (!toolkit_gl_unwanted(desktop::machine_rendering(), user ? std::optional<std::string>(user) : std::nullopt)) return;
  g_setenv("GDK_GL", "disable", TRUE);
  g_log_set_handler(nullptr, G_LOG_LEVEL_WARNING, drop_engine_gl_warning, nullptr);
}

}  // namespace tovi::shell::gtk
