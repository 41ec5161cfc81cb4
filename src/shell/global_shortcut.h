// The global-shortcut plugin: system-wide key combinations that reach the application while none
// of its windows has the focus. The application adds the plugin at run time, with one handler for
// every event of every shortcut registered with it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "shell/plugin.h"

namespace tovi::shell {

class App;

// Modifier bits of a shortcut.
namespace shortcut_modifier {
inline constexpr std::uint32_t kShift = 1;
inline constexpr std::uint32_t kControl = 2;
inline constexpr std::uint32_t kAlt = 4;
inline constexpr std::uint32_t kSuper = 8;
}  // namespace shortcut_modifier

// A key combination: the modifiers, one key, and an identifier derived from both. The key is the
// DOM `KeyboardEvent.code` value (W3C UI Events) in its own spelling: "KeyA" to "KeyZ",
// "Digit0" to "Digit9", "F1" to "F24", "ArrowUp", "Numpad0", "NumpadAdd", "Space", "Enter",
// "Escape", "Minus", "BracketLeft", "Backquote" and the like.
struct Shortcut {
  std::uint32_t modifiers = 0;
  std::string key;
  std::uint32_t id = 0;

  // Fills in the identifier.
  static Shortcut make(std::uint32_t modifiers, std::string key) {
    Shortcut shortcut{modifiers, std::move(key), 0};
    // FNV-1a over the key, then the modifier bits: equal combinations get equal identifiers.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : shortcut.key) hash = (hash ^ c) * 16777619u;
    shortcut.id = (hash ^ modifiers) * 16777619u;
    return shortcut;
  }

  bool operator==(const Shortcut&) const = default;
};

enum class ShortcutState { Pressed, Released };

struct ShortcutEvent {
  std::uint32_t id = 0;  // the Shortcut's id
  ShortcutState state = ShortcutState::Pressed;
};

// Called for every event of a registered shortcut, on whatever thread the plugin delivers it.
using ShortcutHandler = std::function<void(App& app, const Shortcut& shortcut, const ShortcutEvent& event)>;

class GlobalShortcutPlugin : public Plugin {
 public:
  static constexpr std::string_view kName = "global-shortcut";
  std::string_view name() const override { return kName; }

  // Binds the combination system-wide. Fails with a text when the platform cannot (no X11
  // display, a combination another program holds, a key it has no name for).
  virtual Status<> register_shortcut(const Shortcut& shortcut) = 0;
};

// Makes a global-shortcut plugin that reports every event to `handler`, or says why it cannot.
// Supplied by the platform; the application adds what it returns with App::add_plugin.
using GlobalShortcutPluginFactory =
    std::function<Result<std::shared_ptr<GlobalShortcutPlugin>>(ShortcutHandler handler)>;

}  // namespace tovi::shell
