/*
 * Sends tray menu clicks, tray icon clicks and the global shortcut to the window operations. Each
 * path sets the shared visibility flag before hiding, showing or toggling windows. Opening a new
 * window and quitting leave the flag alone. The shortcut path first debounces under the state's
 * mutex.
 */
#include "app/tray/tray_handlers.h"

#include "app/window/window_operations.h"

namespace tovi::app {

void handle_tray_menu_event(shell::App& app, const shell::MenuEvent& event, const VisibilityHandledFlag& handled) {
  if (event.id == kTrayNewWindowItem) {
    spawn_new_window(app);
  } else if (event.id == kTrayHideItem) {
    handled->store(true);
    hide_all_windows(app);
  } else if (event.id == kTrayShowItem) {
    handled->store(true);
    show_all_windows(app);
  } else if (event.id == kTrayQuitItem) {
    app.exit(0);
  }
}

void handle_tray_icon_event(shell::App& app, const shell::TrayIconEvent& event, const VisibilityHandledFlag& handled) {
  if (event.kind != shell::TrayIconEvent::Kind::Click || event.button != shell::MouseButton::Left ||
      event.state != shell::MouseButtonState::Released) {
    return;
  }
  handled->store(true);
  toggle_all_windows(app);
}

void handle_activation_shortcut(shell::App& app, const shell::Shortcut& triggered, ActivationShortcutState& state,
                                const VisibilityHandledFlag& handled, const shell::Shortcut& configured) {
  std::lock_guard lock(state.mutex_);
  const auto now = state.clock_();
  // A clock reading earlier than the last accepted one counts as zero elapsed, which is below the
  // debounce and so is rejected.
  const auto elapsed = now > state.last_accepted_ ? now - state.last_accepted_ : std::chrono::steady_clock::duration{};
  // The comparison is strict. With the last trigger at 1000 s, a trigger at 1000.299 s is dropped
  // and one at 1000.300 s is accepted.
  if (elapsed < kShortcutDebounce) return;
  state.last_accepted_ = state.clock_();
  // A different shortcut that gets past the debounce still moves the last accepted time, but it
  // toggles nothing and leaves the flag unset.
  if (triggered == configured) {
    handled->store(true);
    toggle_all_windows(app);
  }
}

}  // namespace tovi::app
