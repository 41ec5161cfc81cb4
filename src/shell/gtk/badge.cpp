/*
 * Sends the launcher-entry Update signal on the session bus, which sets or hides the application's
 * badge count.
 */
#include "shell/gtk/badge.h"

#include <gio/gio.h>

#include "shell/gtk/glib_ownership.h"

namespace tovi::shell::gtk {

Status<> set_launcher_badge(const std::string& desktop_id, std::optional<std::int64_t> count) {
  GErrorOut error;
  const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!bus) return unexpected(message_or(error, "no session bus"));
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  // Without a count the badge is hidden: count 0 is sent with count-visible false.
  g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count.value_or(0)));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count.has_value()));
  const std::string app_uri = "application://" + desktop_id + ".desktop";
  const gboolean sent = g_dbus_connection_emit_signal(
      bus.get(), nullptr, "/com/canonical/unity/launcherentry/tovi", "com.canonical.Unity.LauncherEntry", "Update",
      g_variant_new("(sa{sv})", app_uri.c_str(), &properties), error.out());
  if (!sent) return unexpected(message_or(error, "the badge signal could not be sent"));
  return Ok{};
}

}  // namespace tovi::shell::gtk
