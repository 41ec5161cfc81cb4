// The bodies of the `send_notification` and `close_notification` commands.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tovi::shell {
class App;
}

namespace tovi::app {

// The `params` argument of `send_notification`.
struct NotificationParams {
  std::string id;
  std::string title;
  std::string body;
  std::string icon;
};

// What `send_notification` tells the page. Here the native side reports no clicks and never
// suppresses a notification, so both stay false.
struct NotificationOutcome {
  bool native_click = false;
  bool suppressed = false;
};

// {"nativeClick":…,"suppressed":…}
std::string write_notification_outcome(const NotificationOutcome& outcome);

// Checks the identifier, then shows title, body and icon unchanged through the notification plugin;
// `answer` hears the outcome once the plugin knows it (at once when the identifier is bad).
using NotificationAnswer = std::function<void(Result<NotificationOutcome>)>;
void send_notification(const shell::App& app, const NotificationParams& params, NotificationAnswer answer);

// Only checks the identifier: a shown desktop notification is not withdrawn.
Status<> close_notification(std::string_view id);

}  // namespace tovi::app
