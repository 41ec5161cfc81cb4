/*
 * Turns SIGTERM, SIGINT and SIGHUP into main-loop callbacks, with one high-priority GLib source
 * per signal, each given its own Watch as data. All three share the reported_ flag, so only the
 * first signal delivered reaches on_signal_, and the destructor removes the sources before it
 * restores the default actions.
 */
#include "shell/gtk/termination_signals.h"

#include <glib-unix.h>

#include <csignal>

namespace tovi::shell::gtk {

TerminationSignals::TerminationSignals(OnSignal on_signal) : on_signal_(std::move(on_signal)) {
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  // watches_ holds three entries, one for each signal listed above, so the two must grow together.
  for (std::size_t i = 0; i < watches_.size(); ++i) {
    Watch& watch = watches_[i];
    watch.owner = this;
    watch.signal = signals[i];
    // When GLib drops the source, on_source_gone sets source to zero, so the destructor never
    // removes it a second time.
    watch.source = g_unix_signal_add_full(G_PRIORITY_HIGH, watch.signal, &TerminationSignals::on_signal, &watch,
                                          &TerminationSignals::on_source_gone);
  }
}

TerminationSignals::~TerminationSignals() {
  for (Watch& watch : watches_) {
    if (watch.source != 0) g_source_remove(watch.source);
  }
  // GLib gives a signal its default action back once its last source is gone; say so all the same,
  // whichever GLib this runs on.
  for (const Watch& watch : watches_) {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(watch.signal, &default_action, nullptr);
  }
}

gboolean TerminationSignals::on_signal(gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  TerminationSignals& self = *watch.owner;
  // Returning CONTINUE keeps the source alive, so later signals are still caught and swallowed.
  if (self.reported_) return G_SOURCE_CONTINUE;
  self.reported_ = true;
  if (self.on_signal_) self.on_signal_(watch.signal);
  return G_SOURCE_CONTINUE;
}

void TerminationSignals::on_source_gone(gpointer data) { static_cast<Watch*>(data)->source = 0; }

}  // namespace tovi::shell::gtk
