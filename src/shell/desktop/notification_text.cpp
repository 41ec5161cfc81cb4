/*
 * Escapes text for a notification body that is read as markup, copying it one character at a time
 * and replacing each of the three markup characters with its entity.
 */
#include "shell/desktop/notification_text.h"

namespace tovi::shell::desktop {

std::string escape_notification_markup(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

}  // namespace tovi::shell::desktop
