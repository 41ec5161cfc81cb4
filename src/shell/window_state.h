// The window-state plugin: restores each window's remembered properties when it is created and
// records them in ".window-state.json" in the application data folder. The application reaches it
// as App::plugin(WindowStatePlugin::kName) to save on demand with a set of its own.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "shell/plugin.h"

namespace tovi::shell {

class App;

// Which window properties take part in restoring or saving.
namespace window_state_flag {
inline constexpr std::uint32_t kSize = 1;         // inner width and height
inline constexpr std::uint32_t kPosition = 2;     // position (before maximizing, for a maximized window)
inline constexpr std::uint32_t kMaximized = 4;
inline constexpr std::uint32_t kVisible = 8;
inline constexpr std::uint32_t kDecorations = 16;
inline constexpr std::uint32_t kFullscreen = 32;
}  // namespace window_state_flag

class WindowStatePlugin : public Plugin {
 public:
  static constexpr std::string_view kName = "window-state";
  std::string_view name() const override { return kName; }

  // Records the properties selected by `flags` of every window of the application and writes the
  // state file.
  virtual Status<> save_window_state(App& app, std::uint32_t flags) = 0;
};

}  // namespace tovi::shell
