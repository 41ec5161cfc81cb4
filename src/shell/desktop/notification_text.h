// Text for desktop notification servers. A server that advertises "body-markup" reads the body as
// markup, so a page's text must be escaped there to show as written (and to carry no live link);
// the summary is always plain text.
#pragma once

#include <string>
#include <string_view>

namespace tovi::shell::desktop {

// The capability a notification server lists when it reads markup in the body.
inline constexpr std::string_view kBodyMarkupCapability = "body-markup";

// `text` with "&", "<" and ">" written as the entities the notification markup defines.
std::string escape_notification_markup(std::string_view text);

}  // namespace tovi::shell::desktop
