// The start-up flags: a handful of plain values derived once from the configuration and copied into
// the handlers that need them. Nothing changes them afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/config/tovi_config.h"
#include "shell/window_state.h"

namespace tovi::startup {

struct StartupFlags {
  bool hide_on_close = false;
  bool remember_last_url = false;
  std::string activation_shortcut;
  bool fullscreen = false;
  bool tray_enabled = false;
  bool start_hidden = false;
  bool multi_window = false;
  bool multi_instance = false;

  bool operator==(const StartupFlags&) const = default;
};

// From the first window description and the configuration; only the first window description counts.
// Precondition: config.windows is not empty.
StartupFlags derive_startup_flags(const app::ToviConfig& config);

// Whether the main window's visibility is already decided (shared between handlers and tasks).
using VisibilityHandledFlag = std::shared_ptr<std::atomic<bool>>;

// Restored at start: size, position, maximized state and decorations (23) for a normal window;
// only the fullscreen state (32) for a fullscreen one. Visibility is never restored.
constexpr uint32_t startup_window_state_flags(bool fullscreen) {
  using namespace shell::window_state_flag;
  return fullscreen ? kFullscreen : kSize | kPosition | kMaximized | kDecorations;
}

}  // namespace tovi::startup
