// Keeps a library's own warning off standard error while the program reports the same failure in
// its own words: while the filter lives, GLib warnings of the default log domain whose text starts
// with the given prefix are dropped; any other message is written as GLib would write it.
#pragma once

#include <glib.h>

#include <string>

namespace tovi::shell::gtk {

class LibraryWarningFilter {
 public:
  explicit LibraryWarningFilter(std::string prefix);
  ~LibraryWarningFilter();
  LibraryWarningFilter(const LibraryWarningFilter&) = delete;
  LibraryWarningFilter& operator=(const LibraryWarningFilter&) = delete;

 private:
  static void on_warning(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer self);

  const std::string prefix_;
  guint handler_ = 0;
};

}  // namespace tovi::shell::gtk
