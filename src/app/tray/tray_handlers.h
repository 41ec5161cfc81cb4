// The handlers that control the windows from outside them: the tray menu, clicks on the tray icon
// and the global activation shortcut. Every action that changes what is on screen also marks the
// main window's visibility as decided, so no automatic showing overrides the user afterwards.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "shell/app.h"
#include "shell/events.h"
#include "shell/global_shortcut.h"

namespace tovi::app {

// True once the main window's visibility is decided; shared by the handlers that decide it.
using VisibilityHandledFlag = std::shared_ptr<std::atomic<bool>>;

// Menu item identifiers.
inline constexpr std::string_view kTrayNewWindowItem = "tray_new_window";
inline constexpr std::string_view kTrayHideItem = "hide_app";
inline constexpr std::string_view kTrayShowItem = "show_app";
inline constexpr std::string_view kTrayQuitItem = "quit";

// "New Window" opens a further window; "Hide" and "Show" act on all windows; "Quit" ends the
// application with 0 (which saves the windows and the address on its way out). Other identifiers are
// ignored.
void handle_tray_menu_event(shell::App& app, const shell::MenuEvent& event, const VisibilityHandledFlag& handled);

// A released left click toggles all windows; every other event is ignored.
void handle_tray_icon_event(shell::App& app, const shell::TrayIconEvent& event, const VisibilityHandledFlag& handled);

// Triggers closer together than this are one.
inline constexpr std::chrono::milliseconds kShortcutDebounce{300};

// The activation shortcut's state: the last accepted trigger time, behind its mutex, and the clock
// it is read from (a monotonic one; tests give their own).
class ActivationShortcutState {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // The last accepted trigger starts at now.
  explicit ActivationShortcutState(Clock clock = &std::chrono::steady_clock::now)
      : clock_(std::move(clock)), last_accepted_(clock_()) {}

 private:
  friend void handle_activation_shortcut(shell::App&, const shell::Shortcut&, ActivationShortcutState&,
                                         const VisibilityHandledFlag&, const shell::Shortcut&);
  Clock clock_;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point last_accepted_;
};

// Every event of a registered shortcut is a trigger, press or release alike. A trigger less than
// 300 ms after the last accepted one is ignored; an accepted one moves the last accepted time, and
// toggles all windows when it is the configured shortcut. The lock is held across the toggle so
// concurrent triggers are serialised.
void handle_activation_shortcut(shell::App& app, const shell::Shortcut& triggered, ActivationShortcutState& state,
                                const VisibilityHandledFlag& handled, const shell::Shortcut& configured);

}  // namespace tovi::app
