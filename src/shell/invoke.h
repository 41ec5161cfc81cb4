// A page's call through the invoke bridge, as command handlers and plugins receive it.
#pragma once

#include <atomic>
#include <optional>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/window.h"

namespace tovi::shell {

// Answers the page's promise exactly once, from any thread. Copies share the one answer;
// later answers are dropped.
class Responder {
 public:
  // `answer(ok, payload)`: ok → payload is the JSON text of the value; not ok → a plain text.
  using Sink = std::function<void(bool ok, std::string payload)>;

  Responder() = default;
  explicit Responder(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  void resolve(std::string json_value) { answer(true, std::move(json_value)); }
  void resolve_null() { answer(true, "null"); }
  void reject(std::string text) { answer(false, std::move(text)); }
  bool answered() const { return !state_ || state_->answered.load(); }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    Sink sink;
    std::atomic<bool> answered{false};
  };
  void answer(bool ok, std::string payload) {
    if (!state_ || state_->answered.exchange(true)) return;
    state_->sink(ok, std::move(payload));
  }
  std::shared_ptr<State> state_;
};

struct InvokeCall {
  // The key as the page sent it ("download_file", "plugin:window|close").
  std::string command;
  // The JSON text of the argument object; "{}" when the page passed none.
  std::string args;
  // The calling window (the bridge refuses calls from web views without one).
  WindowHandle window;
  Responder responder;
};

// The bridge's own refusal texts.
inline std::string not_allowed_error(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}
inline std::string not_found_error(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}
inline std::string invalid_args_error(std::string_view arg, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(arg) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}
inline std::string missing_key_reason(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

// "plugin:window|close" → {"window", "close"}; other keys → nullopt.
struct PluginCommand {
  std::string_view plugin;
  std::string_view command;
};
inline std::optional<PluginCommand> split_plugin_command(std::string_view key) {
  constexpr std::string_view prefix = "plugin:";
  if (!key.starts_with(prefix)) return std::nullopt;
  key.remove_prefix(prefix.size());
  auto bar = key.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  return PluginCommand{key.substr(0, bar), key.substr(bar + 1)};
}

}  // namespace tovi::shell
