// The activation shortcut's text: modifier and key tokens joined by "+", case-insensitive, with
// exactly one key, last ("Ctrl+Shift+K", "CmdOrCtrl+F5", "alt + space").
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/global_shortcut.h"

namespace tovi::startup {

// Modifiers: SHIFT; CTRL or CONTROL; ALT or OPTION; SUPER, CMD or COMMAND; CMDORCTRL,
// CMDORCONTROL, COMMANDORCTRL or COMMANDORCONTROL (Control here). Keys by their W3C `code`
// ("KEYA", "DIGIT1", "ARROWUP", "NUMPAD0") or a short form ("A", "1", "UP", "NUM0", "ESC", ";").
// In a text of more than one token the blanks around each token are ignored; a single token is
// taken as it is.
Result<shell::Shortcut> parse_shortcut(std::string_view text);

}  // namespace tovi::startup
