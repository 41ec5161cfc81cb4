// The start-up flags: a handful of plain values derived once from the configuration and copied into
// the handlers that need them. Nothing changes them afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "app/config/tovi_config.h"

namespace tovi::lib {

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

// The window-state plugin's property bits.
namespace window_state {
inline constexpr uint32_t kSize = 1;
inline constexpr uint32_t kPosition = 2;
inline constexpr uint32_t kMaximized = 4;
inline constexpr uint32_t kVisible = 8;
inline constexpr uint32_t kDecorations = 16;
inline constexpr uint32_t kFullscreen = 32;
}  // namespace window_state

// Restored at start: size, position, maximized state and decorations (23) for a normal window;
// only the fullscreen state (32) for a fullscreen one. Visibility is never restored.
constexpr uint32_t startup_window_state_flags(bool fullscreen) { return fullscreen ? 32u : 23u; }

}  // namespace tovi::lib
