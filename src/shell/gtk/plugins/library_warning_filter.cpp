/*
 * Swallows GLib warnings of the default domain that start with a prefix, for as long as the filter
 * lives.
 */
#include "shell/gtk/plugins/library_warning_filter.h"

#include <string_view>

namespace tovi::shell::gtk {

LibraryWarningFilter::LibraryWarningFilter(std::string prefix) : prefix_(std::move(prefix)) {
  // this is the handler's user data, which is why copying is deleted.
  handler_ = g_log_set_handler(nullptr, G_LOG_LEVEL_WARNING, &LibraryWarningFilter::on_warning, this);
}

LibraryWarningFilter::~LibraryWarningFilter() { g_log_remove_handler(nullptr, handler_); }

void LibraryWarningFilter::on_warning(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer self) {
  const std::string& prefix = static_cast<LibraryWarningFilter*>(self)->prefix_;
  // Null messages pass through to the default handler.
  if (message && std::string_view(message).starts_with(prefix)) return;
  g_log_default_handler(domain, level, message, nullptr);
}

}  // namespace tovi::shell::gtk
