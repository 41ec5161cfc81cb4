/*
 * Turns a Shortcut into accelerator text by mapping its key code to an X keysym name and putting
 * the modifier tags in front. keysym_for upper-cases the code once, then tries the letter, digit
 * and F-key patterns before a linear search of kNamedKeys, whose names must therefore be stored in
 * upper case to ever match. An unknown code ends in nullopt, which keybinder_accelerator turns
 * into an error naming the key as it was given.
 */
#include "shell/desktop/shortcut_keys.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

namespace tovi::shell::desktop {
namespace {

// W3C UI Events `code` values (compared in upper case) and the X keysym names for them. Letters,
// digits and F keys follow a pattern and are handled apart.
constexpr std::array<std::pair<std::string_view, std::string_view>, 60> kNamedKeys{{
    {"SPACE", "space"},
    {"ENTER", "Return"},
    {"TAB", "Tab"},
    {"ESCAPE", "Escape"},
    {"BACKSPACE", "BackSpace"},
    {"DELETE", "Delete"},
    {"INSERT", "Insert"},
    {"HOME", "Home"},
    {"END", "End"},
    {"PAGEUP", "Page_Up"},
    {"PAGEDOWN", "Page_Down"},
    {"ARROWUP", "Up"},
    {"ARROWDOWN", "Down"},
    {"ARROWLEFT", "Left"},
    {"ARROWRIGHT", "Right"},
    {"MINUS", "minus"},
    {"EQUAL", "equal"},
    {"BRACKETLEFT", "bracketleft"},
    {"BRACKETRIGHT", "bracketright"},
    {"BACKSLASH", "backslash"},
    {"SEMICOLON", "semicolon"},
    {"QUOTE", "apostrophe"},
    {"COMMA", "comma"},
    {"PERIOD", "period"},
    {"SLASH", "slash"},
    {"BACKQUOTE", "grave"},
    {"INTLBACKSLASH", "less"},
    {"CAPSLOCK", "Caps_Lock"},
    {"NUMLOCK", "Num_Lock"},
    {"SCROLLLOCK", "Scroll_Lock"},
    {"PRINTSCREEN", "Print"},
    {"PAUSE", "Pause"},
    {"CONTEXTMENU", "Menu"},
    {"NUMPAD0", "KP_0"},
    {"NUMPAD1", "KP_1"},
    {"NUMPAD2", "KP_2"},
    {"NUMPAD3", "KP_3"},
    {"NUMPAD4", "KP_4"},
    {"NUMPAD5", "KP_5"},
    {"NUMPAD6", "KP_6"},
    {"NUMPAD7", "KP_7"},
    {"NUMPAD8", "KP_8"},
    {"NUMPAD9", "KP_9"},
    {"NUMPADADD", "KP_Add"},
    {"NUMPADSUBTRACT", "KP_Subtract"},
    {"NUMPADMULTIPLY", "KP_Multiply"},
    {"NUMPADDIVIDE", "KP_Divide"},
    {"NUMPADDECIMAL", "KP_Decimal"},
    {"NUMPADENTER", "KP_Enter"},
    {"NUMPADEQUAL", "KP_Equal"},
    {"AUDIOVOLUMEUP", "XF86AudioRaiseVolume"},
    {"AUDIOVOLUMEDOWN", "XF86AudioLowerVolume"},
    {"AUDIOVOLUMEMUTE", "XF86AudioMute"},
    {"MEDIAPLAYPAUSE", "XF86AudioPlay"},
    {"MEDIASTOP", "XF86AudioStop"},
    {"MEDIATRACKNEXT", "XF86AudioNext"},
    {"MEDIATRACKPREVIOUS", "XF86AudioPrev"},
    {"MEDIAPLAY", "XF86AudioPlay"},
    {"MEDIAPAUSE", "XF86AudioPause"},
    {"LAUNCHMAIL", "XF86Mail"},
}};

// The lambda takes unsigned char so that bytes above 127 reach std::toupper as non-negative
// values, as it requires.
std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
  return out;
}

bool all_digits(std::string_view text) {
  // An empty string is not all digits, so a bare "F" does not count as an F key.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::optional<std::string> keysym_for(std::string_view code) {
  const std::string key = upper(code);
  // KeyA through KeyZ, in any case, become the lower-case letter keysym: "keyq" gives "q".
  if (key.size() == 4 && key.starts_with("KEY") && std::isalpha(static_cast<unsigned char>(key[3]))) {
    return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(key[3]))));
  }
  // Digit0 through Digit9 map to the digit itself: "Digit7" gives "7".
  if (key.size() == 6 && key.starts_with("DIGIT") && std::isdigit(static_cast<unsigned char>(key[5]))) {
    return std::string(1, key[5]);
  }
  // F1 to F24 only: "F12" gives "F12", while "F0", "F25" and a leading zero as in "F05" give
  // nullopt rather than falling through to the table.
  if (key.size() >= 2 && key[0] == 'F' && all_digits(std::string_view(key).substr(1))) {
    const int number = std::stoi(key.substr(1));
    if (number >= 1 && number <= 24 && key[1] != '0') return "F" + std::to_string(number);
    return std::nullopt;
  }
  // Reached only when no pattern matched; "arrowLeft" becomes "ARROWLEFT" and maps to "Left".
  for (const auto& [name, keysym] : kNamedKeys) {
    if (name == key) return std::string(keysym);
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> keybinder_accelerator(const Shortcut& shortcut) {
  auto keysym = keysym_for(shortcut.key);
  // The message quotes shortcut.key as given, not its upper-cased form.
  if (!keysym) return unexpected("no key named '" + shortcut.key + "'");
  std::string accelerator;
  // Tags are appended in this fixed order whatever bits are set: Control plus Shift on "KeyA"
  // yields "<Shift><Control>a".
  if (shortcut.modifiers & shortcut_modifier::kShift) accelerator += "<Shift>";
  if (shortcut.modifiers & shortcut_modifier::kControl) accelerator += "<Control>";
  if (shortcut.modifiers & shortcut_modifier::kAlt) accelerator += "<Alt>";
  if (shortcut.modifiers & shortcut_modifier::kSuper) accelerator += "<Super>";
  return accelerator + *keysym;
}

}  // namespace tovi::shell::desktop
