/*
 * Turns an activation-shortcut text into a shell Shortcut. The text is split on '+', and the
 * tokens are trimmed only when there is more than one. Each token is upper-cased ASCII-only and
 * tried first as a modifier, whose bit is OR-ed in, then in a key table that maps spellings to W3C
 * `code` values. Parsing stops at the first bad token, and exactly one key is accepted, as the
 * last token. Both lookup tables are function-local statics, built once on first use.
 */
#include "startup/setup/shortcut_parser.h"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovi::startup {
namespace {

namespace modifier = shell::shortcut_modifier;

// Only a to z change. Other bytes, including non-ASCII ones, pass through, so the result does not
// depend on the locale.
std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string_view trim_blanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The token must already be upper-cased. All four CmdOrCtrl spellings map to the Control bit, the
// same as CTRL.
std::optional<std::uint32_t> modifier_of(const std::string& token) {
  static const std::unordered_map<std::string, std::uint32_t> modifiers = {
      {"SHIFT", modifier::kShift},          {"CTRL", modifier::kControl},
      {"CONTROL", modifier::kControl},      {"ALT", modifier::kAlt},
      {"OPTION", modifier::kAlt},           {"SUPER", modifier::kSuper},
      {"CMD", modifier::kSuper},            {"COMMAND", modifier::kSuper},
      {"CMDORCTRL", modifier::kControl},    {"CMDORCONTROL", modifier::kControl},
      {"COMMANDORCTRL", modifier::kControl}, {"COMMANDORCONTROL", modifier::kControl},
  };
  const auto found = modifiers.find(token);
  if (found == modifiers.end()) return std::nullopt;
  return found->second;
}

// Upper-case token -> W3C `code`.
const std::unordered_map<std::string, std::string>& key_table() {
  // The lambda runs once, on the first call; the language makes that initialisation thread-safe.
  static const auto table = [] {
    std::unordered_map<std::string, std::string> keys;
    // For 'K' both "K" and "KEYK" map to "KeyK".
    for (char c = 'A'; c <= 'Z'; ++c) {
      const std::string code = std::string("Key") + c;
      keys[std::string(1, c)] = code;
      keys["KEY" + std::string(1, c)] = code;
    }
    // For '5': "5" and "DIGIT5" map to "Digit5"; "NUMPAD5" and "NUM5" map to "Numpad5".
    for (char c = '0'; c <= '9'; ++c) {
      const std::string digit(1, c);
      keys[digit] = "Digit" + digit;
      keys["DIGIT" + digit] = "Digit" + digit;
      keys["NUMPAD" + digit] = "Numpad" + digit;
      keys["NUM" + digit] = "Numpad" + digit;
    }
    // Only F1 to F24 exist, so "F25" is reported as an unknown key.
    for (int n = 1; n <= 24; ++n) keys["F" + std::to_string(n)] = "F" + std::to_string(n);

    // Each code, then its other spellings.
    const std::vector<std::vector<std::string_view>> named = {
        {"Backquote", "`"},      {"Backslash", "\\"},        {"BracketLeft", "["},      {"BracketRight", "]"},
        {"Comma", ","},          {"Equal", "="},             {"Minus", "-"},            {"Period", "."},
        {"Quote", "'"},          {"Semicolon", ";"},         {"Slash", "/"},            {"Backspace"},
        {"CapsLock"},            {"Enter", "RETURN"},        {"Space"},                 {"Tab"},
        {"Delete", "DEL"},       {"End"},                    {"Home"},                  {"Insert"},
        {"PageDown"},            {"PageUp"},                 {"PrintScreen"},           {"ScrollLock"},
        {"NumLock"},             {"Escape", "ESC"},          {"Pause"},                 {"ArrowDown", "DOWN"},
        {"ArrowLeft", "LEFT"},   {"ArrowRight", "RIGHT"},    {"ArrowUp", "UP"},         {"NumpadAdd", "NUMADD"},
        {"NumpadDecimal", "NUMDECIMAL"}, {"NumpadDivide", "NUMDIVIDE"}, {"NumpadEnter", "NUMENTER"},
        {"NumpadEqual", "NUMEQUAL"}, {"NumpadMultiply", "NUMMULTIPLY"}, {"NumpadSubtract", "NUMSUBTRACT"},
        {"AudioVolumeDown", "VOLUMEDOWN"}, {"AudioVolumeUp", "VOLUMEUP"}, {"AudioVolumeMute", "VOLUMEMUTE"},
        {"MediaPlayPause"},      {"MediaStop"},              {"MediaTrackNext"},        {"MediaTrackPrevious"},
    };
    // The code itself is stored upper-cased ("ArrowUp" becomes "ARROWUP"). The extra spellings are
    // stored as written, so they must already be upper case or punctuation ("UP", "ESC", ";") to
    // match the upper-cased tokens.
    for (const auto& spellings : named) {
      const std::string code(spellings.front());
      keys[upper_ascii(code)] = code;
      for (std::size_t i = 1; i < spellings.size(); ++i) keys[std::string(spellings[i])] = code;
    }
    return keys;
  }();
  return table;
}

}  // namespace

Result<shell::Shortcut> parse_shortcut(std::string_view text) {
  std::vector<std::string_view> tokens;
  // Every '+' ends a token, so "Ctrl++" gives "Ctrl", "" and "", and an empty text gives one empty
  // token.
  for (std::size_t start = 0;;) {
    const std::size_t plus = text.find('+', start);
    tokens.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // A single token is left untrimmed, so " K" is looked up with its blank and fails.
  if (tokens.size() > 1) {
    for (auto& token : tokens) token = trim_blanks(token);
  }

  std::uint32_t modifiers = 0;
  std::optional<std::string> key;
  std::string_view key_token;
  for (const std::string_view raw : tokens) {
    // This check runs after trimming, so "Ctrl+ +K" fails here on its blank middle part.
    if (raw.empty()) return unexpected(std::string("the shortcut has an empty part"));
    // The key must be last: in "K+Ctrl" the key K is already set when "Ctrl" arrives. A repeated
    // modifier is not an error, since OR-ing the same bit again changes nothing.
    if (key) return unexpected("nothing may follow the key `" + std::string(key_token) + "`");
    const std::string token = upper_ascii(raw);
    if (const auto bit = modifier_of(token)) {
      modifiers |= *bit;
      continue;
    }
    const auto found = key_table().find(token);
    if (found == key_table().end()) {
      // Only a lone untrimmed token can be non-empty yet all blanks. It is reported as naming no
      // key rather than as an unknown key.
      if (trim_blanks(raw).empty()) return unexpected(std::string("the shortcut names no key"));
      // The error quotes the token in its original case, e.g. "unknown key `Hyper`".
      return unexpected("unknown key `" + std::string(raw) + "`");
    }
    key = found->second;
    key_token = raw;
  }
  // Reached when every token was a modifier, e.g. "Ctrl+Shift".
  if (!key) return unexpected(std::string("the shortcut names no key"));
  return shell::Shortcut::make(modifiers, std::move(*key));
}

}  // namespace tovi::startup
