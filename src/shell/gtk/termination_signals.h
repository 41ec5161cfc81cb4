// The signals that ask a process to end (SIGTERM, SIGINT, SIGHUP) as events of the main loop:
// GLib's Unix signal sources report them on the main thread, where ending the application is safe.
// Only the first is reported; the later ones are swallowed while this object lives, so that a
// terminal's hang-up followed by the shell's forwarded one does not end the process in the middle of
// its save. When it goes, the signals get their default action back: one then ends the process at
// once, whatever it is still doing.
#pragma once

#include <glib.h>

#include <array>
#include <functional>

namespace tovi::shell::gtk {

class TerminationSignals {
 public:
  using OnSignal = std::function<void(int signal)>;

  // Watches the signals on the default main context until this object goes.
  explicit TerminationSignals(OnSignal on_signal);
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  struct Watch {
    TerminationSignals* owner = nullptr;
    int signal = 0;
    guint source = 0;
  };

  static gboolean on_signal(gpointer watch);
  static void on_source_gone(gpointer watch);

  OnSignal on_signal_;
  bool reported_ = false;
  std::array<Watch, 3> watches_;
};

}  // namespace tovi::shell::gtk
