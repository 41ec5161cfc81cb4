// The signals that ask a process to end (SIGTERM, SIGINT, SIGHUP) as events of the main loop:
// GLib's Unix signal sources report them on the main thread, where ending the application is safe.
// Only the first is reported. The signals then get their default action back before the
// application hears of it: a second one ends the process at once, whatever the first is still doing.
#pragma once

#include <glib.h>

#include <array>
#include <functional>

namespace tovi::shell::gtk {

class TerminationSignals {
 public:
  using OnSignal = std::function<void(int signal)>;

  // Watches the signals on the default main context until the first arrives or this object goes.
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
  void stop_watching();

  OnSignal on_signal_;
  std::array<Watch, 3> watches_;
};

}  // namespace tovi::shell::gtk
